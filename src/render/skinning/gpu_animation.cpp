/*
 * Turns the pose of a skeleton into an array of matrix rows and hands it to a material once per
 * frame. Start takes the bones and bind poses from the skinned renderer, sizes the palette and
 * switches that renderer off. Update then calls WritePalette, which plans the bone walk on first
 * use and refills the palette in place. Start has to run first: while there are no bones,
 * WritePalette returns at once. Problems are reported through Warn and do not stop the component.
 */
#include "render/skinning/gpu_animation.h"

#include <algorithm>

#include "engine/log.h"
#include "engine/mesh.h"
#include "engine/scene_object.h"
#include "engine/skinned_mesh_renderer.h"

namespace shell {

void GpuAnimation::Warn(const std::string& fault) {
    // Once per fault, not every frame.
    if (fault == warned_) return;
    // Only the latest fault is remembered, so two faults that alternate are logged each time they
    // change places.
    warned_ = fault;
    engine::Log::Warning("GpuAnimation '" + Name() + "': " + fault);
}

void GpuAnimation::Start() {
    auto* smr = GetComponentInChildren<engine::SkinnedMeshRenderer>();
    if (!smr) {
        Warn("no skinned mesh renderer on the driver or below it; no palette is written");
        return;
    }
    bones = smr->bones;
    if (bones.size() > static_cast<std::size_t>(kMaxBones)) {
        Warn("the skeleton has " + std::to_string(bones.size()) +
             " bones; the palette holds the first " + std::to_string(kMaxBones));
        bones.resize(static_cast<std::size_t>(kMaxBones));
    }
    // The size is fixed here, which lets WritePalette index without growing the array: 40 bones
    // give 120 vectors.
    bonePaletteNew.assign(bones.size() * kRowsPerBone, engine::Vector4{});
    const engine::Mesh* mesh = smr->sharedMesh.Get();
    binePoses = mesh ? mesh->bindposes : std::vector<engine::Matrix4x4>{};
    smr->SetEnabled(false);
    if (bones.empty()) {
        Warn("the skeleton has no bones; no palette is written");
        return;
    }
    if (binePoses.size() < bones.size())
        Warn("the mesh has " + std::to_string(binePoses.size()) + " bind poses for " +
             std::to_string(bones.size()) + " bones; the bones without one use the identity");
    // A weight naming a bone past the palette would make the shader read what is not there.
    if (mesh)
        for (const engine::BoneWeight& w : mesh->boneWeights)
            for (int i : {w.boneIndex0, w.boneIndex1, w.boneIndex2, w.boneIndex3})
                if (i >= static_cast<int>(bones.size())) {
                    Warn("the mesh names bone " + std::to_string(i) + ", outside the palette of " +
                         std::to_string(bones.size()) + " bones");
                    // One report is enough, so the scan stops at the first bad index. The palette
                    // is still written.
                    return;
                }
}

engine::Matrix4x4 GpuAnimation::SkinningMatrix(std::size_t k) const {
    const engine::Transform* bone = k < bones.size() ? bones[k].Get() : nullptr;
    if (!bone) return engine::Matrix4x4::Identity();
    const engine::Matrix4x4 bind =
        k < binePoses.size() ? binePoses[k] : engine::Matrix4x4::Identity();
    // Read from right to left: the bind pose takes a vertex into the bone's space, the bone takes
    // it to the world, and the driver's inverse brings it into driver space.
    return GetTransform().WorldToLocalMatrix() * bone->LocalToWorldMatrix() * bind;
}

void GpuAnimation::PlanWalk() {
    const std::size_t n = bones.size();
    parentBone_.assign(n, -1);
    std::vector<int> depth(n, 0);
    for (std::size_t k = 0; k < n; ++k) {
        const engine::Transform* bone = bones[k].Get();
        if (!bone) continue;
        // A lost bone compares equal to a missing parent here. WritePalette rejects such a match,
        // because a lost bone is never marked as computed.
        for (std::size_t j = 0; j < n; ++j)
            if (j != k && bones[j].Get() == bone->Parent()) parentBone_[k] = static_cast<int>(j);
        // Counts all ancestors, including those outside the bone list, so a parent is always
        // exactly one less deep than its child.
        for (const engine::Transform* t = bone->Parent(); t; t = t->Parent()) ++depth[k];
    }
    order_.resize(n);
    for (std::size_t k = 0; k < n; ++k) order_[k] = static_cast<int>(k);
    // Depths 2, 0, 1 give the order 1, 2, 0. Bones of equal depth keep their list order.
    std::stable_sort(order_.begin(), order_.end(), [&](int a, int b) {
        return depth[static_cast<std::size_t>(a)] < depth[static_cast<std::size_t>(b)];
    });
    relative_.assign(n, engine::Matrix4x4::Identity());
    computed_.assign(n, 0);
}

void GpuAnimation::WritePalette() {
    if (bones.empty()) return;
    // The plan is rebuilt only when the number of bones changes. A bone that gets another parent
    // later is caught by the comparison with Parent() below.
    if (order_.size() != bones.size()) PlanWalk();
    const engine::Matrix4x4 toDriver = GetTransform().WorldToLocalMatrix();
    // Cleared each frame, so that a child never builds on a parent matrix left from an earlier
    // frame.
    std::fill(computed_.begin(), computed_.end(), 0);
    for (int ki : order_) {
        const std::size_t k = static_cast<std::size_t>(ki);
        const engine::Transform* bone = bones[k].Get();
        engine::Matrix4x4 m = engine::Matrix4x4::Identity();
        if (bone) {
            const int p = parentBone_[k];
            const std::size_t pk = static_cast<std::size_t>(p);
            // The short way needs a parent that was computed this frame and is still the bone's
            // real parent. Otherwise the matrix is taken from the world transform, as for a root
            // bone.
            if (p >= 0 && computed_[pk] && bones[pk].Get() == bone->Parent())
                relative_[k] = relative_[pk] * engine::Matrix4x4::TRS(bone->LocalPosition(),
                                                                      bone->LocalRotation(),
                                                                      bone->LocalScale());
            else
                relative_[k] = toDriver * bone->LocalToWorldMatrix();
            computed_[k] = 1;
            m = k < binePoses.size() ? relative_[k] * binePoses[k] : relative_[k];
        }
        // The last row of an affine matrix is 0, 0, 0, 1 and is not stored. Bone 2 fills the
        // vectors 6, 7 and 8.
        bonePaletteNew[k * kRowsPerBone] = m.GetRow(0);
        bonePaletteNew[k * kRowsPerBone + 1] = m.GetRow(1);
        bonePaletteNew[k * kRowsPerBone + 2] = m.GetRow(2);
    }
    if (engine::Material* mat = material.Get())
        mat->SetVectorArray(kBonePalette, bonePaletteNew);
    else
        Warn("no material to write the palette into");
}

void GpuAnimation::Update() {
    WritePalette();
}

}  // namespace shell
