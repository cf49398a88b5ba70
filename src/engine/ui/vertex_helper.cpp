/*
 * Keeps a vertex list and an index list that the add methods only append to, and converts them to
 * and from a flat triangle stream or into a Mesh. Appended shapes number their corners from the
 * vertex count before they were added.
 */
#include "engine/ui/vertex_helper.h"

#include "engine/mesh.h"

namespace engine {

// For an index outside the list the caller's vertex keeps its old contents.
void VertexHelper::PopulateUIVertex(UIVertex& vertex, int i) const {
    if (i >= 0 && i < currentVertCount()) vertex = vertices_[static_cast<std::size_t>(i)];
}

void VertexHelper::SetUIVertex(const UIVertex& vertex, int i) {
    if (i >= 0 && i < currentVertCount()) vertices_[static_cast<std::size_t>(i)] = vertex;
}

void VertexHelper::AddVert(const Vector3& position, const Color& color, const Vector2& uv) {
    vertices_.push_back({position, color, uv});
}

void VertexHelper::AddTriangle(int a, int b, int c) {
    indices_.push_back(static_cast<std::uint32_t>(a));
    indices_.push_back(static_cast<std::uint32_t>(b));
    indices_.push_back(static_cast<std::uint32_t>(c));
}

void VertexHelper::AddUIVertexQuad(const UIVertex (&quad)[4]) {
    // Taken before the push: with 4 vertices present the triangles are 4-5-6 and 6-7-4.
    int start = currentVertCount();
    for (const UIVertex& v : quad) vertices_.push_back(v);
    AddTriangle(start, start + 1, start + 2);
    AddTriangle(start + 2, start + 3, start);
}

void VertexHelper::AddUIVertexTriangleStream(const std::vector<UIVertex>& stream) {
    // One or two vertices left over at the end are dropped, so 7 give two triangles. Corners are
    // not shared again: a quad read out as a stream comes back as 6 vertices.
    for (std::size_t i = 0; i + 2 < stream.size(); i += 3) {
        int start = currentVertCount();
        for (std::size_t k = 0; k < 3; ++k) vertices_.push_back(stream[i + k]);
        AddTriangle(start, start + 1, start + 2);
    }
}

void VertexHelper::GetUIVertexStream(std::vector<UIVertex>& stream) const {
    stream.clear();
    stream.reserve(indices_.size());
    for (std::uint32_t i : indices_)
        if (i < vertices_.size()) stream.push_back(vertices_[i]);
}

void VertexHelper::FillMesh(Mesh& mesh) const {
    mesh.Clear();
    mesh.vertices.reserve(vertices_.size());
    for (const UIVertex& v : vertices_) {
        mesh.vertices.push_back(v.position);
        mesh.uv.push_back(v.uv0);
        mesh.colors.push_back(v.color);
    }
    for (std::uint32_t i : indices_) mesh.triangles.push_back(static_cast<int>(i));
}

}  // namespace engine
