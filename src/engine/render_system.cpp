#include "engine/render_system.h"

#include <algorithm>

#include "engine/camera.h"
#include "engine/renderer.h"

namespace engine {

RenderSystem::RenderSystem(Runtime& runtime) {
    runtime.AddRenderListener([this] { CullAll(); });
}

void RenderSystem::Add(Camera& camera) {
    for (auto& c : cameras_)
        if (c.Get() == &camera) return;
    cameras_.emplace_back(&camera);
}

void RenderSystem::Remove(Camera& camera) {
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
    std::stable_sort(out.begin(), out.end(),
                     [](const Camera* a, const Camera* b) { return a->depth < b->depth; });
    return out;
}

void RenderSystem::CullAll() {
    for (Camera* c : Cameras())
        if (c->IsActiveAndEnabled()) c->Cull();
}

}  // namespace engine
