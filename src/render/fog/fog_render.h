#pragma once
// The fog plane over the world map: the fog grid, the two fog textures its material blends
// ("FogTex0" the current one, "FogTex1" the other, "BlendFactor"), the brush (blobTex) and a
// routine that clears fog around the proxy whenever the scripts move it, at most 1024 cells
// per frame, swapping the textures at the end of each pass. One instance at a time is
// reachable as Instance. Main thread only.

#include <array>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/behaviour.h"
#include "engine/class_description.h"
#include "engine/material.h"
#include "engine/routine.h"
#include "engine/texture2d.h"
#include "engine/vector2.h"
#include "engine/vector3.h"
#include "render/fog/fog_grid.h"

namespace shell {

class FogRender : public engine::Behaviour {
  public:
    static constexpr int kCellsPerFrame = 1024;
    static constexpr const char* kFogTex0 = "FogTex0";
    static constexpr const char* kFogTex1 = "FogTex1";
    static constexpr const char* kBlendFactor = "BlendFactor";

    FogRender();
    ~FogRender() override;

    // The live fog plane, or nullptr.
    static FogRender* Instance();

    // The creation step: the textures, the grid at its initial opacity, the brush read from
    // blobTex, the material bound, Instance published and the update routine started (again).
    void Awake() override;
    void OnDestroy() override;

    // Stores the map size (world X and Z) and lays the plane over the map, 200 above the
    // ground along the main camera's line of sight through the map's centre.
    void Init(engine::Vector2 mapSize);
    // Replaces the grid with Base64 fog data (one byte per cell). Data that is not Base64 or
    // not exactly 16384 bytes changes nothing and raises std::invalid_argument naming why.
    void SetFogData(std::string_view fogDataBase64);
    // The cells that differ from the data last given, as JSON ([[index,opacity],...]; empty
    // when none).
    std::string GetFogData() const { return grid_.GetFogData(); }
    // Moves the proxy; the update routine clears fog around it.
    void SetProxyPosition(engine::Vector3 position);
    // Clears fog around a position at once, both textures updated, without a cross-fade.
    void SetProxyPositionImmediate(engine::Vector3 position);
    // Binds the textures to the material, the blend factor back to 0.
    void SwitchMaterial();

    engine::Texture2D* currentFogTex() const;
    std::vector<engine::Handle<engine::Texture2D>> GetFogTex() const { return fogTex; }
    void SetFogTex(std::vector<engine::Handle<engine::Texture2D>> textures) {
        fogTex = std::move(textures);
    }
    engine::Texture2D* GetBlobTex() const { return blobTex.Get(); }
    // A new brush is read at once (as creation reads it), so a script that adds the component
    // and then gives it a brush gets that brush.
    void SetBlobTex(engine::Texture2D* texture);

    const FogGrid& Grid() const { return grid_; }
    FogGrid& Grid() { return grid_; }
    const FogBrush& Brush() const { return *brush_; }

    std::vector<engine::Handle<engine::Texture2D>> fogTex;
    engine::Handle<engine::Texture2D> blobTex;
    int currentFogTexIndex = 0;
    engine::Vector2 MapSize;
    engine::Handle<engine::Material> fogRenderMaterial;
    engine::Vector2 proxyPosition;
    bool proxyPositionDirty = false;

    template <class D>
    static void Describe(D& d) {
        d.Name("FogRender").Base(engine::kClass<engine::Behaviour>);
        d.Property(
            "blobTex", [](const FogRender& f) { return f.blobTex; },
            [](FogRender& f, engine::Handle<engine::Texture2D> t) { f.SetBlobTex(t.Get()); });
        // Run-time state the scripts may read and set, as every public member of the plane.
        d.Field("currentFogTexIndex", &FogRender::currentFogTexIndex, engine::kScriptOnly);
        d.Field("MapSize", &FogRender::MapSize, engine::kScriptOnly);
        d.Field("proxyPosition", &FogRender::proxyPosition, engine::kScriptOnly);
        d.Field("proxyPositionDirty", &FogRender::proxyPositionDirty, engine::kScriptOnly);
    }

  private:
    engine::Routine UpdateFog();
    engine::Routine BrushPass();
    void WriteTexture(int index);
    void SetBlend(float value);
    engine::Vector2 Normalised(engine::Vector3 position) const;

    FogGrid grid_;
    std::shared_ptr<const FogBrush> brush_;
    std::array<std::unique_ptr<engine::Texture2D>, 2> ownTextures_;
    engine::RoutineHandle routine_;
    bool warnedOffMap_ = false;
};

}  // namespace shell
