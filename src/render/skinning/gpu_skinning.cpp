/*
 * Gives its owner a plain mesh renderer with the driver's material, and refreshes that renderer's
 * property block with the object's world matrix each frame. Start creates the renderer, without
 * which Update does nothing.
 */
#include "render/skinning/gpu_skinning.h"

#include "engine/log.h"
#include "engine/scene_object.h"
#include "engine/skinned_mesh_renderer.h"

namespace shell {

void GpuSkinning::Start() {
    auto* r = Owner().AddComponent<engine::MeshRenderer>();
    meshRenderer = engine::Handle<engine::MeshRenderer>(r);
    GpuAnimation* driver = gpuAnimation.Get();
    if (driver) {
        // Read once, so a material given to the driver later is not picked up.
        r->SetSharedMaterial(driver->material.Get());
    } else {
        engine::Log::Warning("GpuSkinning '" + Name() +
                             "': no driver (gpuAnimation); nothing "
                             "to draw with");
    }
    props = engine::MaterialPropertyBlock();
    if (auto* smr = GetComponentInChildren<engine::SkinnedMeshRenderer>()) smr->SetEnabled(false);
}

void GpuSkinning::Update() {
    engine::MeshRenderer* r = meshRenderer.Get();
    if (!r) return;
    // The matrix goes into the block because the material is shared by the instances.
    props.SetMatrix(kWorldTransform, GetTransform().LocalToWorldMatrix());
    r->SetPropertyBlock(props);
}

}  // namespace shell
