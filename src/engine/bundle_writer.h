#pragma once
// Writes a bundle file (docs/bundle-format.md): the index entry and one data entry per asset.
// The output is reproducible: assets sorted by name, entries in a fixed order, every entry
// with the same modification time, so the same assets always give the same bytes (and the
// same hash in the manifest). Used by the pack tool and by tests.

#include <ctime>
#include <filesystem>
#include <string>
#include <vector>

#include "base/bytes.h"
#include "base/result.h"

namespace engine {

class BundleWriter {
  public:
    // 2000-01-01 00:00:00 UTC, the modification time of every entry.
    static constexpr std::time_t kEntryTime = 946684800;

    // `name` is the bundle's own name as the manifest lists it ("ui/common.bundle").
    explicit BundleWriter(std::string name = {});

    // `kind` is an index type ("text", "bytes", "texture", "audio", "template", "scene",
    // "material", "mesh", "atlas", "manifest", "font"); the data entry defaults to
    // "assets/<name><extension of the kind>" (a font's: .ttf, .otf, .ttc or .font.json by its
    // bytes). Adding a name again replaces the asset.
    void Add(std::string assetName, std::string kind, base::Bytes data, std::string entry = {});
    void Add(std::string assetName, std::string kind, std::string_view data,
             std::string entry = {}) {
        Add(std::move(assetName), std::move(kind), base::ToBytes(data), std::move(entry));
    }
    std::size_t AssetCount() const { return assets_.size(); }

    // The index JSON text as it will be written.
    std::string IndexText() const;
    base::Result<base::Bytes> Build() const;
    // Writes the file, creating its folder.
    base::Status Write(const std::filesystem::path& path) const;

    static std::string DefaultExtension(std::string_view kind);

  private:
    struct Item {
        std::string name;
        std::string kind;
        std::string entry;
        base::Bytes data;
    };
    std::vector<Item> Sorted() const;

    std::string name_;
    std::vector<Item> assets_;
};

}  // namespace engine
