#pragma once
// A triangle mesh: vertex positions with optional normals, texture coordinates and colours,
// and triangles as index triples; a skinned mesh adds one bind pose per bone and up to four bone
// weights per vertex. Bundles carry meshes as JSON (docs/bundle-format.md):
//
//   { "vertices": [[0,0,0], [1,0,0], [0,1,0]], "uv": [[0,0], [1,0], [0,1]],
//     "normals": [...], "colors": [[1,1,1,1], ...], "triangles": [0, 1, 2],
//     "bindposes": [[16 numbers, row by row], ...], "boneWeights": [[bone, weight, ...], ...] }

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "base/json.h"
#include "base/result.h"
#include "engine/asset.h"
#include "engine/bounds.h"
#include "engine/color.h"
#include "engine/matrix4x4.h"
#include "engine/vector2.h"
#include "engine/vector3.h"

namespace engine {

// Up to four bones that move a vertex, with weights that add up to 1 (unused ones weigh 0).
struct BoneWeight {
    int boneIndex0 = 0, boneIndex1 = 0, boneIndex2 = 0, boneIndex3 = 0;
    float weight0 = 0, weight1 = 0, weight2 = 0, weight3 = 0;
    constexpr bool operator==(const BoneWeight&) const = default;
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
    // The inverse of each bone's local-to-mesh matrix in the pose the mesh was modelled in.
    std::vector<Matrix4x4> bindposes;
    std::vector<BoneWeight> boneWeights;  // empty or one per vertex

    int VertexCount() const { return static_cast<int>(vertices.size()); }
    // The axis-aligned box around the vertices (zero for an empty mesh).
    Bounds GetBounds() const;
    // An empty text when the arrays fit together (per-vertex arrays match the vertex count,
    // triangles come in triples of valid indices, bone weights name bind poses); else the
    // fault.
    std::string Validate() const;
    void Clear();
};

}  // namespace engine
