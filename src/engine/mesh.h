#pragma once
// A triangle mesh: vertex positions with optional normals, texture coordinates and colours,
// and triangles as index triples. Bundles carry meshes as JSON (docs/bundle-format.md):
//
//   { "vertices": [[0,0,0], [1,0,0], [0,1,0]], "uv": [[0,0], [1,0], [0,1]],
//     "normals": [...], "colors": [[1,1,1,1], ...], "triangles": [0, 1, 2] }

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "base/json.h"
#include "base/result.h"
#include "engine/asset.h"
#include "engine/color.h"
#include "engine/vector2.h"
#include "engine/vector3.h"

namespace engine {

struct Bounds {
    Vector3 center;
    Vector3 size;
};

class Mesh : public Asset {
  public:
    static constexpr AssetType kAssetType = AssetType::Mesh;

    explicit Mesh(std::string name) : Asset(std::move(name), AssetType::Mesh) {}

    static base::Result<std::unique_ptr<Mesh>> FromJson(std::string name, const base::Json& json,
                                                        const std::string& source);
    static base::Result<std::unique_ptr<Mesh>> Parse(std::string name, std::string_view text,
                                                     const std::string& source);

    std::vector<Vector3> vertices;
    std::vector<Vector3> normals;  // empty or one per vertex
    std::vector<Vector2> uv;       // empty or one per vertex
    std::vector<Color> colors;     // empty or one per vertex
    std::vector<int> triangles;    // index triples into vertices

    int VertexCount() const { return static_cast<int>(vertices.size()); }
    // The axis-aligned box around the vertices (zero for an empty mesh).
    Bounds GetBounds() const;
    // An empty text when the arrays fit together (per-vertex arrays match the vertex count,
    // triangles come in triples of valid indices); else the fault.
    std::string Validate() const;
    void Clear();
};

}  // namespace engine
