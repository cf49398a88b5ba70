// The JSON assets of a bundle (materials, meshes, sprite atlases) as the asset decoder meets
// their entries, then joined to a bundle the way AssetBundle does it: their references to
// other assets resolved against one texture. Byte 0 picks the type, the rest is the entry.
//
// A refusal names the entry in one line; an accepted mesh holds only finite numbers (a finite
// number in a file must not become an infinity) and the file's own triangle indices, each
// indexing a vertex; resolving references never faults in more than one line.

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/asset_decoder.h"
#include "engine/material.h"
#include "engine/mesh.h"
#include "engine/sprite_atlas.h"
#include "engine/texture2d.h"
#include "fuzz_support.h"

using fuzzsupport::Check;

namespace {

struct Kind {
    const char* kind;
    engine::AssetType type;
};
constexpr Kind kKinds[] = {{"material", engine::AssetType::Material},
                           {"mesh", engine::AssetType::Mesh},
                           {"atlas", engine::AssetType::SpriteAtlas}};

bool Finite(float f) {
    return std::isfinite(f);
}

void CheckMesh(const engine::Mesh& m) {
    for (const auto& v : m.vertices) Check(Finite(v.x) && Finite(v.y) && Finite(v.z), "vertex");
    for (const auto& v : m.normals) Check(Finite(v.x) && Finite(v.y) && Finite(v.z), "normal");
    for (const auto& v : m.uv) Check(Finite(v.x) && Finite(v.y), "uv");
    for (const auto& c : m.colors)
        Check(Finite(c.r) && Finite(c.g) && Finite(c.b) && Finite(c.a), "colour");
    Check(m.triangles.size() % 3 == 0, "triangles not in threes");
    for (int t : m.triangles)
        Check(t >= 0 && static_cast<std::size_t>(t) < m.vertices.size(),
              "triangle index " + std::to_string(t) + " of " + std::to_string(m.vertices.size()));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzzsupport::QuietLog();
    if (size == 0) return 0;
    const Kind& k = kKinds[data[0] % (sizeof kKinds / sizeof kKinds[0])];
    engine::BundleAssetInfo info;
    info.name = "asset";
    info.kind = k.kind;
    info.type = k.type;
    info.entry = "assets/asset.json";
    const std::string source = "fuzz.bundle!assets/asset.json";
    auto decoded = engine::AssetDecoder::Decode(info, base::Bytes(data + 1, data + size), source);
    if (!decoded) {
        Check(decoded.Error().rfind(source + ": ", 0) == 0, "refusal without the entry's name");
        Check(decoded.Error().find('\n') == std::string::npos, "refusal of more than one line");
        return 0;
    }
    engine::Asset* asset = decoded->asset.get();
    Check(asset != nullptr && asset->Type() == k.type, "decoded to another type");

    engine::Texture2D texture("tex", 64, 32);
    const auto faults =
        asset->ResolveReferences([&](std::string_view, engine::AssetType type) -> engine::Asset* {
            return type == engine::AssetType::Texture2D || type == engine::AssetType::Any ? &texture
                                                                                          : nullptr;
        });
    for (const auto& f : faults) Check(f.find('\n') == std::string::npos, "fault of two lines");

    if (auto* mesh = dynamic_cast<engine::Mesh*>(asset)) {
        CheckMesh(*mesh);
        // The indices are the file's, not narrowed ones.
        const auto doc = base::ParseJson(base::AsText(base::ByteView(data + 1, size - 1)));
        if (auto t = doc.value.find("triangles"); t != doc.value.end()) {
            Check(t->size() == mesh->triangles.size(), "triangle count");
            for (std::size_t i = 0; i < t->size(); ++i)
                Check((*t)[i] == base::Json(mesh->triangles[i]), "triangle index changed");
        }
    }
    return 0;
}
