#pragma once
// The vertices a canvas graphic builds its mesh from, and the helper a graphic and its mesh
// effects fill and rewrite: a vertex list and triangles as index triples. The vertex stream is
// the triangle list spelled out, three vertices per triangle: a quad (vertices 0, 1, 2, 3 with
// triangles 0-1-2 and 2-3-0) gives six stream vertices 0, 1, 2, 2, 3, 0 — so a text's stream
// has six vertices per character, and stream vertex 6k + 0, 1, 2, 4 is mesh vertex
// 4k + 0, 1, 2, 3.

#include <cstdint>
#include <vector>

#include "engine/color.h"
#include "engine/vector2.h"
#include "engine/vector3.h"

namespace engine {

class Mesh;

struct UIVertex {
    Vector3 position;
    Color color{1, 1, 1, 1};
    Vector2 uv0;
};

class VertexHelper {
  public:
    void Clear() {
        vertices_.clear();
        indices_.clear();
    }
    int currentVertCount() const { return static_cast<int>(vertices_.size()); }
    int currentIndexCount() const { return static_cast<int>(indices_.size()); }

    // Reads / overwrites vertex i (nothing happens for an index outside the list).
    void PopulateUIVertex(UIVertex& vertex, int i) const;
    void SetUIVertex(const UIVertex& vertex, int i);

    void AddVert(const Vector3& position, const Color& color, const Vector2& uv);
    void AddVert(const UIVertex& vertex) { vertices_.push_back(vertex); }
    void AddTriangle(int a, int b, int c);
    // Four vertices and the triangles 0-1-2 and 2-3-0 over them.
    void AddUIVertexQuad(const UIVertex (&quad)[4]);
    // Three stream vertices per triangle, appended as they come.
    void AddUIVertexTriangleStream(const std::vector<UIVertex>& stream);
    // The triangle list spelled out (see the file comment).
    void GetUIVertexStream(std::vector<UIVertex>& stream) const;

    // Vertices and triangles into a mesh asset.
    void FillMesh(Mesh& mesh) const;

    const std::vector<UIVertex>& Vertices() const { return vertices_; }
    const std::vector<std::uint32_t>& Indices() const { return indices_; }

  private:
    std::vector<UIVertex> vertices_;
    std::vector<std::uint32_t> indices_;
};

}  // namespace engine
