/*
 * Gives renderers private material copies and owns those copies. Both Apply methods walk the
 * object and its active descendants and pass the renderers they find to MaterialCopies::GiveCopy,
 * which creates, assigns and stores each copy.
 */
#include "render/order/render_queue_components.h"

#include "engine/mesh_renderer.h"
#include "engine/particle_system.h"
#include "engine/scene_object.h"

namespace shell {

// The pointers are borrowed: they stay valid until DestroyAll or the end of this MaterialCopies.
std::vector<engine::Material*> MaterialCopies::List() const {
    std::vector<engine::Material*> out;
    out.reserve(copies_.size());
    for (const auto& m : copies_) out.push_back(m.get());
    return out;
}

void MaterialCopies::GiveCopy(engine::Renderer& renderer, int renderQueue) {
    engine::Material* shared = renderer.SharedMaterial();
    if (!shared) return;
    auto copy = std::make_unique<engine::Material>(*shared);
    copy->renderQueue = renderQueue;
    renderer.SetMaterial(copy.get());
    // Moving the unique_ptr does not move the material, so the pointer given to the renderer stays
    // valid, even when the vector grows.
    copies_.push_back(std::move(copy));
}

void SetParticleRenderQueue::Apply() {
    for (engine::ParticleSystem* ps :
         Owner().GetComponentsInChildren<engine::ParticleSystem>(false)) {
        if (ps->GetComponent<SetParticleRenderQueue>()) continue;
        if (auto* r = ps->GetComponent<engine::Renderer>()) copies_.GiveCopy(*r, renderQueue);
    }
}

void SetMeshRenderQueue::Apply() {
    for (engine::MeshRenderer* r : Owner().GetComponentsInChildren<engine::MeshRenderer>(false))
        copies_.GiveCopy(*r, renderQueue);
}

}  // namespace shell
