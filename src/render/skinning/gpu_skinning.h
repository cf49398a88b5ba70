#pragma once
// One instance of a GPU-skinned model: it draws the driver's mesh with the driver's material
// (so it shows the driver's pose) and passes its own placement as "_WorldTransform" through a
// per-renderer property block.

#include "engine/behaviour.h"
#include "engine/class_description.h"
#include "engine/material_property_block.h"
#include "engine/mesh_renderer.h"
#include "render/skinning/gpu_animation.h"

namespace shell {

class GpuSkinning : public engine::Behaviour {
  public:
    static constexpr const char* kWorldTransform = "_WorldTransform";

    engine::Handle<GpuAnimation> gpuAnimation;
    engine::Handle<engine::MeshRenderer> meshRenderer;
    engine::MaterialPropertyBlock props;

    void Start() override;
    void Update() override;

    template <class D>
    static void Describe(D& d) {
        d.Name("GpuSkinning").Base(engine::kClass<engine::Behaviour>);
        d.Field("gpuAnimation", &GpuSkinning::gpuAnimation);
        d.Field("meshRenderer", &GpuSkinning::meshRenderer, engine::kScriptOnlyReadOnly);
    }
};

}  // namespace shell
