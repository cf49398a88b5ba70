/*
 * Reads meshes from JSON, checks them and computes their bounds. Parse turns text into JSON for
 * FromJson, which fills the parallel per-vertex arrays and the triangle list, then returns the
 * mesh only if Validate finds no fault. Number formats are checked while reading, but rules that
 * span several arrays wait for Validate, because they need all of them loaded.
 */
#include "engine/mesh.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>

#include "engine/asset_json.h"

namespace engine {

base::Result<std::unique_ptr<Mesh>> Mesh::Parse(std::string name, std::string_view text,
                                                const std::string& source) {
    base::Json json;
    std::string error;
    if (!AssetJson::ParseText(text, source, json, error))
        return base::Result<std::unique_ptr<Mesh>>::Fail(error);
    return FromJson(std::move(name), json, source);
}

base::Result<std::unique_ptr<Mesh>> Mesh::FromJson(std::string name, const base::Json& json,
                                                   const std::string& source) {
    using R = base::Result<std::unique_ptr<Mesh>>;
    std::string error;
    if (!AssetJson::CheckKeys(
            json, {"vertices", "normals", "uv", "colors", "triangles", "bindposes", "boneWeights"},
            source, error))
        return R::Fail(error);
    auto mesh = std::make_unique<Mesh>(std::move(name));
    std::vector<float> f;
    // Reads one optional array whose elements are themselves lists of numbers and passes each to
    // add. All elements share the buffer f, so add must copy what it keeps. A missing key is
    // success, and an error names the element, as in "uv[3]".
    auto list = [&](const char* key, std::size_t n, int minN, auto&& add) -> bool {
        if (!json.contains(key)) return true;
        const auto& a = json[key];
        if (!a.is_array()) {
            error = source + ": " + key + ": expected an array";
            return false;
        }
        for (std::size_t i = 0; i < a.size(); ++i) {
            if (!AssetJson::Floats(a[i], n, source + ": " + key + "[" + std::to_string(i) + "]", f,
                                   error, minN))
                return false;
            add(f);
        }
        return true;
    };
    if (!list("vertices", 3, -1,
              [&](auto& v) {
                  mesh->vertices.push_back({v[0], v[1], v[2]});
              }) ||
        !list("normals", 3, -1,
              [&](auto& v) {
                  mesh->normals.push_back({v[0], v[1], v[2]});
              }) ||
        !list("uv", 2, -1,
              [&](auto& v) {
                  mesh->uv.push_back({v[0], v[1]});
              }) ||
        !list("colors", 4, 3, [&](auto& v) {
            mesh->colors.push_back(Color(v[0], v[1], v[2], v.size() > 3 ? v[3] : 1.0f));
        }))
        return R::Fail(error);
    if (!list("bindposes", 16, -1,
              [&](auto& v) {
                  std::array<float, 16> rows{};
                  std::copy(v.begin(), v.begin() + 16, rows.begin());
                  // Files list a bind pose row by row, while Matrix4x4 stores columns, hence
                  // FromRows instead of a plain copy.
                  mesh->bindposes.push_back(Matrix4x4::FromRows(rows));
              }) ||
        !list("boneWeights", 8, 2, [&](auto& v) {
            // Pairs of bone index and weight; Validate checks the indices.
            BoneWeight w;
            int* index[4] = {&w.boneIndex0, &w.boneIndex1, &w.boneIndex2, &w.boneIndex3};
            float* weight[4] = {&w.weight0, &w.weight1, &w.weight2, &w.weight3};
            // An odd count leaves an index without a weight. Marking that slot -1 makes Validate
            // refuse it: [0, 0.5, 1] fills slot 0 and sets boneIndex1 to -1, while the loop below
            // skips the lone 1.
            if (v.size() % 2 != 0) *index[v.size() / 2] = -1;
            for (std::size_t k = 0; k + 1 < v.size(); k += 2) {
                const float i = v[k];
                // Fractions, negatives and NaN all become -1, which Validate rejects. The upper
                // limit keeps the conversion to int within range.
                const bool whole = i >= 0 && i < 1e6f && i == std::floor(i);
                *index[k / 2] = whole ? static_cast<int>(i) : -1;
                *weight[k / 2] = v[k + 1];
            }
            mesh->boneWeights.push_back(w);
        }))
        return R::Fail(error);
    if (json.contains("triangles")) {
        const auto& t = json["triangles"];
        if (!t.is_array()) return R::Fail(source + ": triangles: expected an array of integers");
        for (const auto& v : t) {
            // Floating-point numbers are refused even when whole, so 1.0 is not an index.
            if (!v.is_number_integer())
                return R::Fail(source + ": triangles: expected an array of integers");
            // Checked before narrowing, so 4294967296 is not read as the valid index 0.
            if (v.is_number_unsigned()
                    ? v.get<std::uint64_t>() > INT32_MAX
                    : (v.get<std::int64_t>() < 0 || v.get<std::int64_t>() > INT32_MAX))
                return R::Fail(source + ": triangles: index " + v.dump() + " is out of range");
            mesh->triangles.push_back(v.get<int>());
        }
    }
    if (auto fault = mesh->Validate(); !fault.empty()) return R::Fail(source + ": " + fault);
    return mesh;
}

// Returns the first fault found, or an empty string for a valid mesh. Optional arrays may be empty
// but otherwise need one entry per vertex. A mesh with no data at all passes.
std::string Mesh::Validate() const {
    const std::size_t n = vertices.size();
    if (!normals.empty() && normals.size() != n) return "normals: expected one per vertex";
    if (!uv.empty() && uv.size() != n) return "uv: expected one per vertex";
    if (!colors.empty() && colors.size() != n) return "colors: expected one per vertex";
    if (!boneWeights.empty() && boneWeights.size() != n)
        return "boneWeights: expected one per vertex";
    for (std::size_t v = 0; v < boneWeights.size(); ++v) {
        const BoneWeight& w = boneWeights[v];
        // All four indices are checked, even where the weight is 0, so a mesh with bone weights
        // needs at least one bind pose.
        for (int i : {w.boneIndex0, w.boneIndex1, w.boneIndex2, w.boneIndex3})
            if (i < 0 || static_cast<std::size_t>(i) >= bindposes.size())
                return "boneWeights[" + std::to_string(v) + "]: bone " + std::to_string(i) +
                       " is not one of the " + std::to_string(bindposes.size()) + " bind poses";
    }
    if (triangles.size() % 3 != 0) return "triangles: the index count is not a multiple of 3";
    for (int i : triangles)
        if (i < 0 || static_cast<std::size_t>(i) >= n)
            return "triangles: index " + std::to_string(i) + " is out of range";
    return {};
}

// Gives the centre and the full size, not half of it: corners (0, 0, 0) and (2, 4, 6) yield centre
// (1, 2, 3) and size (2, 4, 6). Vertices that no triangle uses count too, and the box is computed
// anew on each call.
Bounds Mesh::GetBounds() const {
    if (vertices.empty()) return {};
    Vector3 lo = vertices.front(), hi = vertices.front();
    for (const auto& v : vertices) {
        lo = {std::min(lo.x, v.x), std::min(lo.y, v.y), std::min(lo.z, v.z)};
        hi = {std::max(hi.x, v.x), std::max(hi.y, v.y), std::max(hi.z, v.z)};
    }
    return {{(lo.x + hi.x) / 2, (lo.y + hi.y) / 2, (lo.z + hi.z) / 2},
            {hi.x - lo.x, hi.y - lo.y, hi.z - lo.z}};
}

// Empties all the arrays together, since triangles left without their vertices would fail
// Validate.
void Mesh::Clear() {
    vertices.clear();
    normals.clear();
    uv.clear();
    colors.clear();
    triangles.clear();
    bindposes.clear();
    boneWeights.clear();
}

}  // namespace engine
