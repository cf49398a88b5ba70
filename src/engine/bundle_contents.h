#pragma once
// What an opened bundle file holds: its zip archive and its index (docs/bundle-format.md).
// Opening checks the whole index up front (every asset names an entry that exists, types are
// known, names are unique), so a bundle that opened can only fail later on a damaged entry.
// Entries may be read from any thread at once: each concurrent reader gets its own archive
// handle over the one copy of the bundle's bytes.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "base/bytes.h"
#include "base/result.h"
#include "engine/asset.h"

namespace engine {

struct BundleAssetInfo {
    std::string name;
    std::string kind;  // the index type: "text", "bytes", "texture", "audio", "template", ...
    AssetType type = AssetType::Any;
    std::string entry;
    std::size_t zipIndex = 0;
    std::size_t position = 0;  // in the index
};

class BundleContents {
  public:
    static constexpr const char* kIndexEntry = "index.json";
    static constexpr int kFormat = 1;

    // Opens bundle bytes; `path` is the file as loaded, for error texts ("'<path>': <fault>").
    static base::Result<std::shared_ptr<BundleContents>> Open(base::Bytes data, std::string path);

    // The index type's asset type, or nullopt for an unknown one.
    static std::optional<AssetType> TypeOfKind(std::string_view kind);

    const std::string& Path() const { return path_; }
    // The bundle's own name from its index ("ui/common.bundle").
    const std::string& Name() const { return name_; }
    const std::vector<BundleAssetInfo>& Assets() const { return assets_; }
    // By exact name, else ignoring letter case, else by the last '/' part ignoring letter case.
    const BundleAssetInfo* Find(std::string_view name) const;
    std::size_t ByteSize() const { return byteSize_; }

    // The entry's bytes (decompressed and checked); faults name the file and entry.
    base::Result<base::Bytes> Read(const BundleAssetInfo& info) const;
    std::string Describe(const BundleAssetInfo& info) const { return path_ + "!" + info.entry; }

    ~BundleContents();
    BundleContents(const BundleContents&) = delete;
    BundleContents& operator=(const BundleContents&) = delete;

  private:
    struct Archive;
    BundleContents();
    // A handle nobody else is reading with (a new one when all are busy), and its return.
    base::Result<std::unique_ptr<Archive>> Acquire() const;
    void Release(std::unique_ptr<Archive> archive) const;
    base::Result<base::Bytes> ReadIndex(Archive& archive, std::uint64_t index,
                                        std::uint64_t maxBytes, const std::string& what) const;

    std::string path_;
    std::string name_;
    std::vector<BundleAssetInfo> assets_;
    std::unordered_map<std::string, std::size_t> exact_;
    std::unordered_map<std::string, std::size_t> folded_;
    std::unordered_map<std::string, std::size_t> shortFolded_;
    std::size_t byteSize_ = 0;
    base::Bytes raw_;
    mutable std::mutex mutex_;
    mutable std::vector<std::unique_ptr<Archive>> idle_;
};

}  // namespace engine
