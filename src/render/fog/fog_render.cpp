#include "render/fog/fog_render.h"

#include <cmath>
#include <stdexcept>

#include "engine/camera.h"
#include "engine/log.h"
#include "engine/renderer.h"
#include "engine/scene_object.h"

namespace shell {

namespace {
// The live plane, the one instance the scripts reach as FogRender.Instance.
engine::Handle<FogRender>& TheInstance() {
    static engine::Handle<FogRender> instance;
    return instance;
}
}  // namespace

FogRender::FogRender() : brush_(std::make_shared<FogBrush>()) {}

FogRender::~FogRender() = default;

FogRender* FogRender::Instance() {
    return TheInstance().Get();
}

void FogRender::Awake() {
    // 1. Two 128 × 128 RGBA textures, the first current.
    for (int i = 0; i < 2; ++i)
        ownTextures_[static_cast<std::size_t>(i)] = std::make_unique<engine::Texture2D>(
            "FogTex" + std::to_string(i), FogGrid::kSide, FogGrid::kSide);
    fogTex = {engine::Handle<engine::Texture2D>(ownTextures_[0].get()),
              engine::Handle<engine::Texture2D>(ownTextures_[1].get())};
    currentFogTexIndex = 0;
    // 2. The grid, the brush and the plane's own material.
    grid_ = FogGrid();
    brush_ = std::make_shared<FogBrush>(FogBrush::FromTexture(blobTex.Get()));
    if (brush_->Empty())
        engine::Log::Warning("FogRender '" + Name() +
                             "': no brush texture (blobTex); no fog is cleared until one is set");
    if (auto* r = GetComponent<engine::Renderer>())
        fogRenderMaterial = engine::Handle<engine::Material>(r->GetMaterial());
    // 3. Both textures show the initial opacity.
    WriteTexture(0);
    WriteTexture(1);
    // 4. Bound, published, running.
    SwitchMaterial();
    TheInstance() = engine::Handle<FogRender>(this);
    if (routine_.IsRunning()) StopRoutine(routine_);
    routine_ = StartRoutine(UpdateFog());
}

void FogRender::OnDestroy() {
    StopRoutine(routine_);
    fogTex.clear();
    if (TheInstance().Get() == this) TheInstance() = {};
}

engine::Texture2D* FogRender::currentFogTex() const {
    const auto i = static_cast<std::size_t>(currentFogTexIndex);
    return i < fogTex.size() ? fogTex[i].Get() : nullptr;
}

void FogRender::SetBlobTex(engine::Texture2D* texture) {
    blobTex = engine::Handle<engine::Texture2D>(texture);
    if (IsAwake()) brush_ = std::make_shared<FogBrush>(FogBrush::FromTexture(texture));
}

void FogRender::WriteTexture(int index) {
    const auto i = static_cast<std::size_t>(index);
    if (i < fogTex.size())
        if (engine::Texture2D* t = fogTex[i].Get()) grid_.WriteTo(*t);
}

void FogRender::SetBlend(float value) {
    if (engine::Material* m = fogRenderMaterial.Get()) m->SetFloat(kBlendFactor, value);
}

void FogRender::SwitchMaterial() {
    engine::Material* m = fogRenderMaterial.Get();
    if (!m) return;
    const std::size_t cur = static_cast<std::size_t>(currentFogTexIndex);
    const std::size_t other = static_cast<std::size_t>(1 - currentFogTexIndex);
    m->SetTexture(kFogTex0, cur < fogTex.size() ? fogTex[cur].Get() : nullptr);
    m->SetTexture(kFogTex1, other < fogTex.size() ? fogTex[other].Get() : nullptr);
    m->SetFloat(kBlendFactor, 0);
}

void FogRender::Init(engine::Vector2 mapSize) {
    MapSize = mapSize;
    engine::Transform& t = GetTransform();
    t.SetLocalScale({mapSize.x / 10, 1, mapSize.y / 10});
    const engine::Vector3 centre{mapSize.x * 0.5f, 0, mapSize.y * 0.5f};
    engine::Camera* cam = engine::Camera::Main();
    const engine::Vector3 n = cam ? cam->GetTransform().Forward().Normalized() : engine::Vector3{};
    if (!cam || std::fabs(n.y) < 1e-6f) {
        // Without a camera looking down (or up) there is no line of sight to lift it along.
        engine::Log::Warning(
            "FogRender.Init: no main camera looking at the ground; the fog "
            "plane lies on the map's centre");
        t.SetLocalPosition(centre);
        return;
    }
    t.SetLocalPosition(centre + n * (200 / n.y));
}

void FogRender::SetFogData(std::string_view fogDataBase64) {
    if (auto s = grid_.SetFogData(fogDataBase64); !s)
        throw std::invalid_argument("FogRender.SetFogData: " + s.Error());
    WriteTexture(0);
    WriteTexture(1);
}

engine::Vector2 FogRender::Normalised(engine::Vector3 position) const {
    return {position.x / MapSize.x, position.z / MapSize.y};
}

void FogRender::SetProxyPosition(engine::Vector3 position) {
    proxyPosition = Normalised(position);
    proxyPositionDirty = true;
}

void FogRender::SetProxyPositionImmediate(engine::Vector3 position) {
    BrushStamp stamp(brush_, Normalised(position));
    if (!stamp.OnMap() && !warnedOffMap_) {
        warnedOffMap_ = true;
        engine::Log::Warning("FogRender: the proxy position is off the map (MapSize " +
                             std::to_string(MapSize.x) + " x " + std::to_string(MapSize.y) +
                             "; Init sets it); no fog is cleared");
    }
    stamp.Finish(grid_);
    WriteTexture(1 - currentFogTexIndex);
    WriteTexture(currentFogTexIndex);
    currentFogTexIndex = 1 - currentFogTexIndex;
    SwitchMaterial();
}

engine::Routine FogRender::UpdateFog() {
    for (;;) {
        co_await BrushPass();
        while (!proxyPositionDirty) co_await engine::NextFrame{};
        proxyPositionDirty = false;
    }
}

engine::Routine FogRender::BrushPass() {
    // The proxy is read once, when the pass begins.
    BrushStamp stamp(brush_, proxyPosition);
    if (!stamp.OnMap() && !warnedOffMap_) {
        warnedOffMap_ = true;
        engine::Log::Warning("FogRender: the proxy position is off the map (MapSize " +
                             std::to_string(MapSize.x) + " x " + std::to_string(MapSize.y) +
                             "; Init sets it); no fog is cleared");
    }
    for (int k = 0; stamp.Next(grid_); ++k) {
        if (k % kCellsPerFrame == 0) {
            // The other texture takes what is cleared so far, and the ramp fades it in over
            // the current one; at the end of the pass it becomes the current one.
            WriteTexture(1 - currentFogTexIndex);
            SetBlend(static_cast<float>(k / kCellsPerFrame + 1) * 0.25f);
            co_await engine::NextFrame{};
        }
    }
    // The faded-in texture takes the last cells; whatever changes the grid before the swap
    // (SetFogData, an immediate stamp) writes both textures itself.
    WriteTexture(1 - currentFogTexIndex);
    co_await engine::NextFrame{};
    currentFogTexIndex = 1 - currentFogTexIndex;
    SwitchMaterial();
}

}  // namespace shell
