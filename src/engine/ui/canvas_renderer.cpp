/*
 * Holds the geometry, materials and texture that a canvas draws for one object. Replacing or
 * clearing the geometry raises version_, which tells CanvasDrawing that its cached screen-space
 * copy is out of date. Materials and texture leave the version alone, since they are looked up at
 * each draw.
 */
#include "engine/ui/canvas_renderer.h"

#include "engine/material.h"
#include "engine/mesh.h"
#include "engine/texture2d.h"

namespace engine {

CanvasRenderer::CanvasRenderer() {
    SetStepped(false);
}

void CanvasRenderer::SetMesh(const Mesh* mesh) {
    vertices_.clear();
    indices_.clear();
    // Raised before the null check, because clearing is a change of geometry too.
    ++version_;
    if (!mesh) return;
    std::size_t n = mesh->vertices.size();
    vertices_.resize(n);
    for (std::size_t i = 0; i < n; ++i) {
        vertices_[i].position = mesh->vertices[i];
        // Texture coordinates and colours may be fewer than the positions; the vertices beyond
        // them keep the defaults of UIVertex.
        if (i < mesh->uv.size()) vertices_[i].uv0 = mesh->uv[i];
        if (i < mesh->colors.size()) vertices_[i].color = mesh->colors[i];
    }
    // A triangle naming a vertex the mesh does not have is left out rather than drawn wrong.
    for (std::size_t t = 0; t + 2 < mesh->triangles.size(); t += 3) {
        // The loop bound drops an incomplete last triangle: of 7 indices the first 6 are read.
        int a = mesh->triangles[t], b = mesh->triangles[t + 1], c = mesh->triangles[t + 2];
        auto ok = [n](int i) { return i >= 0 && static_cast<std::size_t>(i) < n; };
        if (!ok(a) || !ok(b) || !ok(c)) continue;
        indices_.push_back(static_cast<std::uint32_t>(a));
        indices_.push_back(static_cast<std::uint32_t>(b));
        indices_.push_back(static_cast<std::uint32_t>(c));
    }
}

void CanvasRenderer::SetGeometry(const VertexHelper& vertices) {
    vertices_ = vertices.Vertices();
    indices_ = vertices.Indices();
    ++version_;
}

void CanvasRenderer::Clear() {
    vertices_.clear();
    indices_.clear();
    ++version_;
}

void CanvasRenderer::SetMaterialCount(int count) {
    // A negative count is treated as 0, since the cast would turn it into a huge size.
    materials_.resize(static_cast<std::size_t>(count < 0 ? 0 : count));
}

void CanvasRenderer::SetMaterial(Material* material, int index) {
    if (index < 0) return;
    // Setting index 3 in an empty list makes four slots, the first three without a material.
    if (static_cast<std::size_t>(index) >= materials_.size())
        materials_.resize(static_cast<std::size_t>(index) + 1);
    materials_[static_cast<std::size_t>(index)] = Handle<Material>(material);
}

Material* CanvasRenderer::GetMaterial(int index) const {
    if (index < 0 || static_cast<std::size_t>(index) >= materials_.size()) return nullptr;
    return materials_[static_cast<std::size_t>(index)].Get();
}

void CanvasRenderer::SetTexture(Texture2D* texture) {
    texture_ = Handle<Texture2D>(texture);
}

Texture2D* CanvasRenderer::GetTexture() const {
    if (Texture2D* t = texture_.Get()) return t;
    Material* m = GetMaterial(0);
    return m ? m->mainTexture() : nullptr;
}

}  // namespace engine
