#pragma once
// The build's list of bundles: for each bundle (named by its path below the resource folder,
// lower case, with the bundle suffix) its direct dependencies in order and the hash of its
// content. It is the asset "AssetBundleManifest" of the manifest bundle "data" (JSON; see
// docs/bundle-format.md).
//
// A manifest whose dependencies form a cycle is logged as one error line naming the file and
// the cycle, and the dependency that closes each cycle is dropped, so walking dependencies
// always ends and loads each bundle of the cycle once.

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/json.h"
#include "base/result.h"
#include "engine/asset.h"

namespace engine {

// A 128-bit content hash (MD5 of the bundle file as the pack tool wrote it).
struct Hash128 {
    std::array<std::uint8_t, 16> bytes{};
    bool isValid = false;

    // 32 lower-case hexadecimal digits; 32 zeros for an invalid hash.
    std::string ToString() const;
    static std::optional<Hash128> Parse(std::string_view hex);
    bool operator==(const Hash128&) const = default;
};

class AssetBundleManifest : public Asset {
  public:
    static constexpr AssetType kAssetType = AssetType::AssetBundleManifest;
    // Longest chain of dependencies a manifest file may have (a bundle, its dependency, that
    // one's dependency ...): the loaders follow chains one call deeper per bundle, and no build
    // nests bundles anywhere near this deep.
    static constexpr std::size_t kMaxDependencyDepth = 256;

    struct Entry {
        std::string name;
        Hash128 hash;
        std::vector<std::string> dependencies;
    };

    explicit AssetBundleManifest(std::string name = "AssetBundleManifest")
        : Asset(std::move(name), AssetType::AssetBundleManifest) {}

    // From the manifest JSON; faults name `source`. A cycle is not a fault (see above): it is
    // reported through `cycleError` (empty when there is none).
    static base::Result<std::unique_ptr<AssetBundleManifest>> FromJson(
        const base::Json& json, const std::string& source, std::string* cycleError = nullptr);
    static base::Result<std::unique_ptr<AssetBundleManifest>> Parse(
        std::string_view text, const std::string& source, std::string* cycleError = nullptr);
    // The JSON form (what the pack tool writes).
    base::Json ToJson() const;

    // Every bundle, in the manifest's order.
    std::vector<std::string> GetAllAssetBundles() const;
    // The direct dependencies in the manifest's order; empty for an unknown bundle.
    std::vector<std::string> GetDirectDependencies(std::string_view bundle) const;
    // Every bundle reached through dependencies, each once, depth first (a dependency's own
    // dependencies before it), never the bundle itself.
    std::vector<std::string> GetAllDependencies(std::string_view bundle) const;
    // Invalid for an unknown bundle.
    Hash128 GetAssetBundleHash(std::string_view bundle) const;
    bool Contains(std::string_view bundle) const;

    // Adds or replaces a bundle (tools); cycles are not checked here.
    void Add(Entry entry);
    // The cycles' closing dependencies, dropped as above; returns the error text or empty.
    std::string BreakCycles(const std::string& source);

  private:
    const Entry* Find(std::string_view bundle) const;
    // The number of bundles in the longest dependency chain; call after BreakCycles.
    std::size_t LongestChain() const;

    std::vector<Entry> entries_;
    std::map<std::string, std::size_t, std::less<>> byName_;
};

}  // namespace engine
