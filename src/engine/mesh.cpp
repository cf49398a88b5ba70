#include "engine/mesh.h"

#include <algorithm>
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
    if (!AssetJson::CheckKeys(json, {"vertices", "normals", "uv", "colors", "triangles"}, source,
                              error))
        return R::Fail(error);
    auto mesh = std::make_unique<Mesh>(std::move(name));
    std::vector<float> f;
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
    if (json.contains("triangles")) {
        const auto& t = json["triangles"];
        if (!t.is_array()) return R::Fail(source + ": triangles: expected an array of integers");
        for (const auto& v : t) {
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

std::string Mesh::Validate() const {
    const std::size_t n = vertices.size();
    if (!normals.empty() && normals.size() != n) return "normals: expected one per vertex";
    if (!uv.empty() && uv.size() != n) return "uv: expected one per vertex";
    if (!colors.empty() && colors.size() != n) return "colors: expected one per vertex";
    if (triangles.size() % 3 != 0) return "triangles: the index count is not a multiple of 3";
    for (int i : triangles)
        if (i < 0 || static_cast<std::size_t>(i) >= n)
            return "triangles: index " + std::to_string(i) + " is out of range";
    return {};
}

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

void Mesh::Clear() {
    vertices.clear();
    normals.clear();
    uv.clear();
    colors.clear();
    triangles.clear();
}

}  // namespace engine
