#pragma once
// The driver of GPU-skinned instances: it plays its animation normally, hides its own skinned
// renderer and each frame writes the bone palette "BonePalette" into `material` (3 rows per
// bone: the upper 3 × 4 part of each bone's skinning matrix, relative to the driver). Every
// instance drawn with that material shows this pose.

#include <string>
#include <vector>

#include "engine/behaviour.h"
#include "engine/class_description.h"
#include "engine/material.h"
#include "engine/matrix4x4.h"
#include "engine/mesh_renderer.h"
#include "engine/transform.h"
#include "engine/vector4.h"

namespace shell {

class GpuAnimation : public engine::Behaviour {
  public:
    static constexpr const char* kBonePalette = "BonePalette";
    static constexpr int kRowsPerBone = 3;
    // More bones than a palette of 128 × 3 vectors would outgrow what a vertex shader holds.
    static constexpr int kMaxBones = 128;

    std::vector<engine::Handle<engine::Transform>> bones;
    std::vector<engine::Vector4> bonePaletteNew;
    std::vector<engine::Matrix4x4> binePoses;
    engine::Handle<engine::Material> material;
    engine::Handle<engine::MeshRenderer> meshRenderer;

    // Bone k's skinning matrix: driver world-to-local × bone local-to-world × bind pose k.
    engine::Matrix4x4 SkinningMatrix(std::size_t k) const;
    // Computes the palette from the bones' current pose and sets it on the material.
    void WritePalette();

    void Start() override;
    void Update() override;

    template <class D>
    static void Describe(D& d) {
        d.Name("GpuAnimation").Base(engine::kClass<engine::Behaviour>);
        d.Field("material", &GpuAnimation::material);
        d.Field("meshRenderer", &GpuAnimation::meshRenderer);
        d.Field("bones", &GpuAnimation::bones, engine::kScriptOnlyReadOnly);
        d.Field("bonePaletteNew", &GpuAnimation::bonePaletteNew, engine::kScriptOnlyReadOnly);
        d.Field("binePoses", &GpuAnimation::binePoses, engine::kScriptOnlyReadOnly);
    }

  private:
    void Warn(const std::string& fault);
    // Bones whose parent is another bone take the parent's matrix times their own local one:
    // the skeleton is walked once per frame, parents first, instead of once per bone.
    void PlanWalk();

    std::string warned_;
    std::vector<int> parentBone_;  // the bone index of each bone's parent, or -1
    std::vector<int> order_;       // parents before children
    std::vector<engine::Matrix4x4> relative_;
    std::vector<char> computed_;
};

}  // namespace shell
