/*
 * Collects assets in memory and turns them into a zip archive with a JSON index. Add keeps one
 * item per name; IndexText and Build work on sorted copies, so the order of the Add calls does not
 * affect the result. Build puts the index first and the data entries after it, and Write saves
 * those bytes to disk. Asset kinds are not checked here, while BundleContents::Open rejects
 * unknown ones.
 */
#include "engine/bundle_writer.h"

#include "engine/text/font.h"

#include <algorithm>

#include "base/files.h"
#include "base/json.h"
#include "base/zip_writer.h"
#include "engine/bundle_contents.h"

namespace engine {

BundleWriter::BundleWriter(std::string name) : name_(std::move(name)) {}

// Kinds not named here, such as "scene" or "mesh", fall through to ".json".
std::string BundleWriter::DefaultExtension(std::string_view kind) {
    if (kind == "texture") return ".png";
    if (kind == "audio") return ".wav";
    if (kind == "text") return ".txt";
    if (kind == "bytes") return ".bytes";
    return ".json";
}

void BundleWriter::Add(std::string assetName, std::string kind, base::Bytes data,
                       std::string entry) {
    if (entry.empty()) {
        // Font data under 4 bytes is too short for the signature test and keeps the ".json" given
        // here.
        std::string extension = DefaultExtension(kind);
        // A font entry keeps the extension of what it holds: a font file or a chain.
        if (kind == "font" && data.size() >= 4)
            extension = base::AsText(data).substr(0, 4) == "OTTO"   ? ".otf"
                        : base::AsText(data).substr(0, 4) == "ttcf" ? ".ttc"
                        : Font::LooksLikeFontFile(data)             ? ".ttf"
                                                                    : ".font.json";
        entry = "assets/" + assetName + extension;
    }
    for (auto& a : assets_) {
        if (a.name == assetName) {
            // Replaces the whole item, entry path included, which keeps names unique as the index
            // reader requires.
            a = Item{std::move(assetName), std::move(kind), std::move(entry), std::move(data)};
            return;
        }
    }
    assets_.push_back(
        Item{std::move(assetName), std::move(kind), std::move(entry), std::move(data)});
}

// Unique names leave no ties, so std::sort, though not stable, gives one possible order. The copy
// includes each asset's data.
std::vector<BundleWriter::Item> BundleWriter::Sorted() const {
    std::vector<Item> items = assets_;
    std::sort(items.begin(), items.end(),
              [](const Item& a, const Item& b) { return a.name < b.name; });
    return items;
}

std::string BundleWriter::IndexText() const {
    base::Json index = base::Json::object();
    index["format"] = BundleContents::kFormat;
    // Left out when empty; the reader treats the name as optional.
    if (!name_.empty()) index["name"] = name_;
    base::Json list = base::Json::array();
    for (const auto& a : Sorted()) {
        base::Json e = base::Json::object();
        e["name"] = a.name;
        e["type"] = a.kind;
        e["entry"] = a.entry;
        list.push_back(std::move(e));
    }
    index["assets"] = std::move(list);
    return base::DumpJsonPretty(index, 1) + "\n";
}

base::Result<base::Bytes> BundleWriter::Build() const {
    auto zip = base::ZipWriter::CreateInMemory();
    if (!zip) return base::Result<base::Bytes>::Fail(zip.Error());
    zip->SetModificationTime(kEntryTime);
    if (auto s = zip->AddBytes(BundleContents::kIndexEntry, IndexText()); !s)
        return base::Result<base::Bytes>::Fail(s.Error());
    auto items = Sorted();
    // Archive order follows entry paths, not asset names: asset "a" stored at "z.txt" is listed
    // first in the index but written after "b" at "m.txt".
    std::sort(items.begin(), items.end(),
              [](const Item& a, const Item& b) { return a.entry < b.entry; });
    for (const auto& a : items) {
        // PNG data is compressed already; deflating it again only costs time at load.
        const auto method =
            a.kind == "texture" ? base::ZipCompression::Store : base::ZipCompression::Deflate;
        if (auto s = zip->AddBytes(a.entry, base::ByteView(a.data), method); !s)
            return base::Result<base::Bytes>::Fail(s.Error());
    }
    return zip->CloseToBytes();
}

base::Status BundleWriter::Write(const std::filesystem::path& path) const {
    // Building comes first, so a failure there leaves the disk untouched.
    auto bytes = Build();
    if (!bytes) return base::Status::Fail(bytes.Error());
    // A bare file name has no parent path, so there is no folder to create.
    if (path.has_parent_path())
        if (auto s = base::EnsureDir(path.parent_path()); !s) return s;
    return base::WriteAll(path, base::ByteView(*bytes));
}

}  // namespace engine
