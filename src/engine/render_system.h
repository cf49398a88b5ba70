#pragma once
// The runtime's cameras and renderers, the frame's culling pass (every active camera, by depth,
// after LateUpdate) and the place a rasterizer plugs in. Cameras and renderers register
// themselves while active and enabled. The system installs the engine's own rasterizer
// (raster/world_rasterizer.h) and adds the cameras' picture to the runtime's draw sources at
// kWorld, below the UI (raster/world_draw_source.h).

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "engine/draw_item.h"
#include "engine/handle.h"
#include "engine/runtime.h"

namespace engine {

class Camera;
class Renderer;
class Texture2D;
class WorldDrawSource;

class RenderSystem : public RuntimeSystem {
  public:
    // Draws `items` as `camera` sees them into `target` (already cleared by the camera).
    using Rasterizer =
        std::function<void(const Camera& camera, const DrawItems& items, Texture2D& target)>;

    explicit RenderSystem(Runtime& runtime);
    ~RenderSystem() override;

    // The current runtime's system (nullptr without a runtime).
    static RenderSystem* Current() { return Runtime::CurrentSystem<RenderSystem>(); }

    void Add(Camera& camera);
    void Remove(Camera& camera);
    void Add(Renderer& renderer);
    void Remove(Renderer& renderer);

    // Live cameras by depth (then registration); live renderers in registration order.
    std::vector<Camera*> Cameras() const;
    const std::vector<Renderer*>& Renderers() const { return renderers_; }
    // A number that grows with each registration, for stable drawing order.
    std::uint64_t NextOrder() { return ++order_; }

    void SetRasterizer(Rasterizer rasterizer) { rasterizer_ = std::move(rasterizer); }
    const Rasterizer& GetRasterizer() const { return rasterizer_; }

    // Whether the device runs image effects (SystemInfo.supportsImageEffects); tests stand in
    // for a device that does not.
    bool supportsImageEffects = true;

    // The culling pass of one frame.
    void CullAll();

  private:
    Runtime& runtime_;
    std::unique_ptr<WorldDrawSource> picture_;
    DrawSources::Id pictureSource_ = 0;
    std::vector<Handle<Camera>> cameras_;
    std::vector<Renderer*> renderers_;
    Rasterizer rasterizer_;
    std::uint64_t order_ = 0;
};

}  // namespace engine
