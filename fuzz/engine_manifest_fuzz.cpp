// The bundle manifest as the manifest bundle's "manifest" entry brings it: through the asset
// decoder into AssetBundleManifest. A refusal names the entry. An accepted manifest has no
// dependency cycle left (the closing edges are dropped and reported), its dependency walks end
// without the bundle itself and without repeats, and its JSON form reads back to the same
// manifest with nothing more to report.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "engine/asset_bundle_manifest.h"
#include "engine/asset_decoder.h"
#include "fuzz_support.h"

using fuzzsupport::Check;

namespace {

bool HasCycle(const engine::AssetBundleManifest& m) {
    // Iterative colouring walk over the known bundles.
    std::map<std::string, int> colour;  // 0 new, 1 on the path, 2 done
    for (const auto& start : m.GetAllAssetBundles()) {
        if (colour[start] != 0) continue;
        std::vector<std::pair<std::string, std::size_t>> stack{{start, 0}};
        colour[start] = 1;
        while (!stack.empty()) {
            auto& [name, next] = stack.back();
            const auto deps = m.GetDirectDependencies(name);
            if (next >= deps.size()) {
                colour[name] = 2;
                stack.pop_back();
                continue;
            }
            const std::string d = deps[next++];
            if (!m.Contains(d)) continue;
            if (colour[d] == 1) return true;
            if (colour[d] == 0) {
                colour[d] = 1;
                stack.emplace_back(d, 0);
            }
        }
    }
    return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzzsupport::QuietLog();
    engine::BundleAssetInfo info;
    info.name = "AssetBundleManifest";
    info.kind = "manifest";
    info.type = engine::AssetType::AssetBundleManifest;
    info.entry = "assets/AssetBundleManifest.json";
    const std::string source = "data!assets/AssetBundleManifest.json";
    auto decoded = engine::AssetDecoder::Decode(info, base::Bytes(data, data + size), source);
    if (!decoded) {
        Check(decoded.Error().rfind(source + ": ", 0) == 0, "refusal without the entry's name");
        return 0;
    }
    auto* m = dynamic_cast<engine::AssetBundleManifest*>(decoded->asset.get());
    Check(m != nullptr, "a manifest entry decoded to something else");
    for (const auto& w : decoded->warnings)
        Check(w.rfind(source + ": dependency cycle ", 0) == 0, "warning text: " + w);
    Check(!HasCycle(*m), "a dependency cycle is left");

    const auto bundles = m->GetAllAssetBundles();
    Check(std::set<std::string>(bundles.begin(), bundles.end()).size() == bundles.size(),
          "a bundle is listed twice");
    for (const auto& b : bundles) {
        Check(m->Contains(b), "a listed bundle is not contained");
        const auto all = m->GetAllDependencies(b);
        Check(std::find(all.begin(), all.end(), b) == all.end(), b + " depends on itself");
        Check(std::set<std::string>(all.begin(), all.end()).size() == all.size(),
              "a dependency is walked twice");
        for (const auto& d : m->GetDirectDependencies(b))
            Check(std::find(all.begin(), all.end(), d) != all.end(), "a direct dependency is lost");
    }

    std::string cycles;
    auto again = engine::AssetBundleManifest::FromJson(m->ToJson(), "again", &cycles);
    Check(again.IsOk(), "the manifest's own JSON is refused: " + (again ? "" : again.Error()));
    Check(cycles.empty(), "the manifest's own JSON has a cycle: " + cycles);
    Check((*again)->GetAllAssetBundles() == bundles, "bundles changed on reading back");
    for (const auto& b : bundles) {
        Check((*again)->GetDirectDependencies(b) == m->GetDirectDependencies(b),
              "dependencies changed on reading back");
        Check((*again)->GetAssetBundleHash(b) == m->GetAssetBundleHash(b),
              "hash changed on reading back");
    }
    return 0;
}
