/*
 * Keeps the lists of cameras and renderers and connects them to the runtime's frame. Construction
 * hooks culling to the render listener, installs a default rasterizer and registers the cameras'
 * picture as a draw source. Cameras are held by handle and filtered when read, renderers by raw
 * pointer until removed.
 */
#include "engine/render_system.h"

#include <algorithm>

#include "engine/camera.h"
#include "engine/raster/world_draw_source.h"
#include "engine/raster/world_rasterizer.h"
#include "engine/renderer.h"

namespace engine {

RenderSystem::RenderSystem(Runtime& runtime)
    : runtime_(runtime), picture_(std::make_unique<WorldDrawSource>(*this)) {
    runtime.AddRenderListener([this] { CullAll(); });
    // Shared because std::function needs a copyable callable and WorldRasterizer cannot be copied.
    auto world = std::make_shared<WorldRasterizer>();
    rasterizer_ = [world](const Camera& camera, const DrawItems& items, Texture2D& target) {
        world->Draw(camera, items, target);
    };
    pictureSource_ = runtime.Drawing().Add(
        DrawSources::kWorld,
        [this](DrawList& out, const DrawTarget& target) { picture_->Draw(out, target); });
}

RenderSystem::~RenderSystem() {
    // The registered callback uses picture_, so it has to go before the members do.
    runtime_.Drawing().Remove(pictureSource_);
}

void RenderSystem::Add(Camera& camera) {
    for (auto& c : cameras_)
        if (c.Get() == &camera) return;
    cameras_.emplace_back(&camera);
}

void RenderSystem::Remove(Camera& camera) {
    // Also drops handles whose camera is gone.
    std::erase_if(cameras_, [&](const Handle<Camera>& c) { return !c || c.Get() == &camera; });
}

void RenderSystem::Add(Renderer& renderer) {
    if (std::find(renderers_.begin(), renderers_.end(), &renderer) == renderers_.end())
        renderers_.push_back(&renderer);
}

void RenderSystem::Remove(Renderer& renderer) {
    std::erase(renderers_, &renderer);
}

std::vector<Camera*> RenderSystem::Cameras() const {
    std::vector<Camera*> out;
    for (const auto& c : cameras_)
        if (Camera* cam = c.Get()) out.push_back(cam);
    // Stable, so cameras of equal depth keep their registration order.
    std::stable_sort(out.begin(), out.end(),
                     [](const Camera* a, const Camera* b) { return a->depth < b->depth; });
    return out;
}

void RenderSystem::CullAll() {
    for (Camera* c : Cameras())
        if (c->IsActiveAndEnabled()) c->Cull();
}

}  // namespace engine
