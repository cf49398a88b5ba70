/*
 * Turns a mesh, its bone weights and the bones' current transforms into world-space vertices or
 * draw items. SkinningMatrices validates the weights and builds the palette that both BakeVertices
 * and EmitDraws use; an empty palette makes them fall back to the unposed mesh.
 */
#include "engine/skinned_mesh_renderer.h"

#include "engine/camera.h"
#include "engine/log.h"
#include "engine/mesh_renderer.h"
#include "engine/scene_object.h"

namespace engine {

std::vector<Matrix4x4> SkinnedMeshRenderer::SkinningMatrices(std::string* fault) const {
    const Mesh* mesh = sharedMesh.Get();
    auto fail = [&](std::string why) {
        if (fault) *fault = std::move(why);
        return std::vector<Matrix4x4>{};
    };
    if (!mesh) return fail("no mesh");
    if (bones.empty()) return fail("no bones");
    // A weight naming a bone the renderer does not have would read past the palette.
    for (const BoneWeight& w : mesh->boneWeights)
        for (int i : {w.boneIndex0, w.boneIndex1, w.boneIndex2, w.boneIndex3})
            if (i < 0 || static_cast<std::size_t>(i) >= bones.size())
                return fail("bone index " + std::to_string(i) + " is outside the " +
                            std::to_string(bones.size()) + " bones");
    std::vector<Matrix4x4> out;
    out.reserve(bones.size());
    for (std::size_t k = 0; k < bones.size(); ++k) {
        const Transform* bone = bones[k].Get();
        if (!bone || k >= mesh->bindposes.size()) {
            out.push_back(Matrix4x4::Identity());
            continue;
        }
        // Applied right to left: the bind pose takes a mesh vertex into the bone's space, then the
        // bone's matrix takes it into the world.
        out.push_back(bone->LocalToWorldMatrix() * mesh->bindposes[k]);
    }
    return out;
}

std::vector<Vector3> SkinnedMeshRenderer::BakeVertices() const {
    const Mesh* mesh = sharedMesh.Get();
    if (!mesh) return {};
    const std::vector<Matrix4x4> skin = SkinningMatrices();
    // Weights must pair one to one with vertices. A mesh without them is placed by this object's
    // own transform.
    if (skin.empty() || mesh->boneWeights.size() != mesh->vertices.size()) {
        const Matrix4x4 m = GetTransform().LocalToWorldMatrix();
        std::vector<Vector3> out;
        for (const Vector3& v : mesh->vertices) out.push_back(m.MultiplyPoint3x4(v));
        return out;
    }
    std::vector<Vector3> out(mesh->vertices.size());
    for (std::size_t i = 0; i < out.size(); ++i) {
        const BoneWeight& w = mesh->boneWeights[i];
        const Vector3 v = mesh->vertices[i];
        // Weights are used as given, not normalized. If two bones put the vertex at x = 1 and x =
        // 3 with weights 0.75 and 0.25, the result is x = 1.5.
        out[i] = skin[static_cast<std::size_t>(w.boneIndex0)].MultiplyPoint3x4(v) * w.weight0 +
                 skin[static_cast<std::size_t>(w.boneIndex1)].MultiplyPoint3x4(v) * w.weight1 +
                 skin[static_cast<std::size_t>(w.boneIndex2)].MultiplyPoint3x4(v) * w.weight2 +
                 skin[static_cast<std::size_t>(w.boneIndex3)].MultiplyPoint3x4(v) * w.weight3;
    }
    return out;
}

Bounds SkinnedMeshRenderer::GetBounds() const {
    const Mesh* mesh = sharedMesh.Get();
    if (!mesh) return Renderer::GetBounds();
    // The box follows this one transform; the other bones do not affect it.
    const Transform* root = rootBone ? rootBone.Get() : &GetTransform();
    return TransformBounds(mesh->GetBounds(), root->LocalToWorldMatrix());
}

void SkinnedMeshRenderer::EmitDraws(const Camera& camera, DrawItems& out) const {
    const Mesh* mesh = sharedMesh.Get();
    if (!mesh || mesh->vertices.empty()) return;
    std::string fault;
    std::vector<Matrix4x4> skin = SkinningMatrices(&fault);
    // Only the last fault is remembered, so a different one is logged again. EmitDraws is const,
    // which is why loggedFault_ is mutable.
    if (skin.empty() && fault != loggedFault_) {
        // Logged once per fault: the mesh is then drawn unposed where the object stands.
        loggedFault_ = fault;
        Log::Warning("SkinnedMeshRenderer '" + Name() + "': " + fault + "; drawn unposed");
    }
    // One item per material slot, each with its own copy of the palette; slots without a material
    // are skipped.
    for (std::size_t i = 0; i < MaterialCount(); ++i) {
        DrawItem item = BaseItem(camera, static_cast<int>(i));
        if (!item.material) continue;
        item.mesh = mesh;
        if (skin.empty()) {
            item.kind = DrawItem::Kind::Mesh;
        } else {
            item.kind = DrawItem::Kind::SkinnedMesh;
            item.skinning = skin;
        }
        out.push_back(std::move(item));
    }
}

}  // namespace engine
