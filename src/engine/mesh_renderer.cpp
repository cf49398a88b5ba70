/*
 * Looks the mesh up through the object's MeshFilter on each call, so bounds and draws follow
 * whatever the filter holds at that moment.
 */
#include "engine/mesh_renderer.h"

#include "engine/camera.h"
#include "engine/mesh_filter.h"
#include "engine/scene_object.h"

namespace engine {

Bounds TransformBounds(const Bounds& local, const Matrix4x4& toWorld) {
    const Vector3 lo = local.Min(), hi = local.Max();
    // Starts as a point at corner 0, so the loop begins at 1. Bits 0, 1 and 2 of i choose hi for
    // x, y and z: i = 5 gives (hi.x, lo.y, hi.z).
    Bounds out{toWorld.MultiplyPoint3x4(lo), {}};
    for (int i = 1; i < 8; ++i)
        out.Encapsulate(toWorld.MultiplyPoint3x4(
            {i & 1 ? hi.x : lo.x, i & 2 ? hi.y : lo.y, i & 4 ? hi.z : lo.z}));
    return out;
}

const Mesh* MeshRenderer::GetMesh() const {
    const auto* filter = GetComponent<MeshFilter>();
    return filter ? filter->sharedMesh.Get() : nullptr;
}

Bounds MeshRenderer::GetBounds() const {
    const Mesh* mesh = GetMesh();
    if (!mesh) return Renderer::GetBounds();
    return TransformBounds(mesh->GetBounds(), GetTransform().LocalToWorldMatrix());
}

void MeshRenderer::EmitDraws(const Camera& camera, DrawItems& out) const {
    const Mesh* mesh = GetMesh();
    if (!mesh || mesh->vertices.empty()) return;
    for (std::size_t i = 0; i < MaterialCount(); ++i) {
        DrawItem item = BaseItem(camera, static_cast<int>(i));
        // A slot without a material is skipped, while later slots keep their own index.
        if (!item.material) continue;
        item.kind = DrawItem::Kind::Mesh;
        item.mesh = mesh;
        out.push_back(std::move(item));
    }
}

}  // namespace engine
