/*
 * Presents a directory or a zip archive as one read-only tree of file entries with clean,
 * slash-separated names. Open settles which form it is, indexes a zip's entries and checks the
 * settings. After that the lookups turn their path into an entry name through EntryOf and then
 * branch on archive_: set means the zip index and handle, used under the archive's mutex, null
 * means plain files below root_.
 */
#include "engine/package.h"

#include <zip.h>

#include <algorithm>
#include <fstream>
#include <map>
#include <mutex>
#include <system_error>

#include "base/ed25519.h"
#include "base/files.h"
#include "base/zip_extractor.h"
#include "engine/log.h"

namespace engine {
namespace {

namespace fs = std::filesystem;

// An entry name in clean form ("a/./b//c" is "a/b/c"); nullopt when it climbs out of the root.
std::optional<std::string> NormalizeEntry(std::string_view path) {
    auto parts = base::SplitRelativePath(path);
    if (!parts) return std::nullopt;
    // Stays empty when the path names the root itself. List takes that as "everything"; the
    // single-file lookups treat it as a miss.
    std::string out;
    for (const std::string& part : *parts) {
        if (!out.empty()) out += '/';
        out += part;
    }
    return out;
}

bool IsZipFile(const fs::path& path) {
    // Only the signature matters here; libzip gives the real verdict when opening.
    std::ifstream in(path, std::ios::binary);
    // A file shorter than two bytes fails the read and so counts as no zip.
    char magic[2] = {};
    return in.read(magic, 2) && magic[0] == 'P' && magic[1] == 'K';
}

}  // namespace

// The zip side of a package, absent for a directory. It is defined here so that the header needs
// no libzip types.
struct Package::Archive {
    std::mutex mutex;  // libzip handles are not safe for concurrent reads
    // Owned: the destructor closes it, and zip_discard does so without writing anything back.
    zip_t* zip = nullptr;
    // Every file entry, name to index; directories are implied by the names.
    std::map<std::string, zip_uint64_t, std::less<>> files;

    ~Archive() {
        if (zip) zip_discard(zip);
    }
};

// These are defaulted here and not in the header because unique_ptr needs the complete Archive
// type to delete it.
Package::Package() = default;
Package::~Package() = default;
Package::Package(Package&&) noexcept = default;
Package& Package::operator=(Package&&) noexcept = default;

base::Result<Package> Package::Open(const fs::path& path) {
    using R = base::Result<Package>;
    std::error_code ec;
    // Made absolute so that a later change of working directory does not move the package.
    fs::path root = fs::absolute(path, ec);
    if (ec) root = path;
    root = root.lexically_normal();
    // A trailing slash leaves an empty last part: "/srv/game/" becomes "/srv/game". EntryOf
    // depends on this, as it expects the separator right after the root's text.
    if (root.has_parent_path() && root.filename().empty()) root = root.parent_path();

    auto status = fs::status(root, ec);
    if (ec || !fs::exists(status)) return R::Fail("no such package: " + root.string());

    Package package;
    package.root_ = root;
    if (fs::is_directory(status)) {
        // A directory package is read as plain files.
    } else if (fs::is_regular_file(status)) {
        int error = 0;
        // A file without the signature never reaches libzip; it ends in the same failure as one
        // libzip refuses.
        zip_t* zip = IsZipFile(root) ? zip_open(root.c_str(), ZIP_RDONLY, &error) : nullptr;
        if (!zip) {
            return R::Fail("not a package (neither a directory nor a zip archive): " +
                           root.string());
        }
        auto archive = std::make_unique<Archive>();
        archive->zip = zip;
        // No lock is needed while the index is built, since no other thread can reach this archive
        // yet.
        zip_int64_t count = zip_get_num_entries(zip, 0);
        for (zip_int64_t i = 0; i < count; ++i) {
            const char* name = zip_get_name(zip, static_cast<zip_uint64_t>(i), ZIP_FL_ENC_GUESS);
            if (!name) continue;
            std::string_view n(name);
            // Names ending in a slash are directory records, which the index leaves out.
            if (n.empty() || n.back() == '/') continue;
            // Names that climb out of the root are dropped. If two names clean up to the same
            // entry, such as "a/b" and "./a/b", emplace keeps the first.
            if (auto entry = NormalizeEntry(n))
                archive->files.emplace(*entry, static_cast<zip_uint64_t>(i));
        }
        package.archive_ = std::move(archive);
    } else {
        return R::Fail("not a package (neither a directory nor a zip archive): " + root.string());
    }

    // The settings are read through the package's own lookups, so root_ and archive_ must be set
    // by now. Without the entry, config_ keeps its default empty object.
    if (package.Exists(kConfigEntry)) {
        std::string where = package.Describe(kConfigEntry);
        auto text = package.ReadText(kConfigEntry);
        if (!text) return R::Fail("malformed package settings " + where + ": cannot be read");
        // Settings nested deeper than 32 levels or larger than 1 MiB (1 << 20 bytes) are refused.
        auto parsed =
            base::ParseJson(*text, base::JsonLimits{.maxDepth = 32, .maxBytes = 1u << 20});
        if (!parsed) return R::Fail("malformed package settings " + where + ": " + parsed.error);
        if (std::string fault = ValidateConfig(parsed.value); !fault.empty())
            return R::Fail("malformed package settings " + where + ": " + fault);
        package.config_ = std::move(parsed.value);
    }
    return package;
}

// Returns the first fault found. Keys are optional, so an absent one passes, and unknown keys are
// not looked at.
std::string Package::ValidateConfig(const base::Json& config) {
    if (!config.is_object()) return "the top level is not an object";
    static constexpr const char* kStrings[] = {"gatewayHost",    "markerFileName", "firstScene",
                                               "startComponent", "packageName",    "errorHost"};
    for (const char* key : kStrings) {
        auto it = config.find(key);
        if (it != config.end() && !it->is_string())
            return std::string("\"") + key + "\" must be a string";
    }
    if (std::string fault = base::ZipLimits::ValidateConfig(config); !fault.empty()) return fault;
    // A key that cannot be read must stop the start: running unsigned instead would be the
    // very thing the setting is there to prevent.
    if (auto keys = base::Ed25519KeySet::FromConfig(config, kUpdatePublicKeys); !keys)
        return keys.Error();
    static constexpr const char* kStringMaps[] = {"endpointHosts", "sdkKeys"};
    for (const char* key : kStringMaps) {
        auto it = config.find(key);
        if (it == config.end()) continue;
        if (!it->is_object()) return std::string("\"") + key + "\" must be an object";
        // The member's name is free text from the file, so the message quotes it with JsonQuote,
        // unlike the fixed keys above.
        for (const auto& [name, value] : it->items()) {
            if (!value.is_string())
                return base::JsonQuote(std::string(key) + "." + name) + " must be a string";
        }
    }
    return {};
}

std::string Package::StreamingAssetsPath() const {
    // Appending "/data/x.txt" to either form gives a path that EntryOf maps back to
    // "assets/data/x.txt".
    if (IsArchive()) return root_.string() + "!" + kAssetsDir;
    return (root_ / kAssetsDir).string();
}

std::string Package::Describe(std::string_view entry) const {
    if (IsArchive()) return root_.string() + "!" + std::string(entry);
    return (root_ / std::string(entry)).string();
}

std::optional<std::string> Package::EntryOf(std::string_view path) const {
    // A default-constructed package has no root, and an empty root would match every path as a
    // prefix.
    if (root_.empty()) return std::nullopt;
    const std::string root = root_.string();
    std::string_view rest;
    if (path.size() > root.size() && path.substr(0, root.size()) == root) {
        char sep = path[root.size()];
        // The root's text must end at a separator: with root "/srv/game", the path "/srv/game2/x"
        // has '2' here and lies outside.
        if (sep != '!' && sep != '/') return std::nullopt;
        rest = path.substr(root.size() + 1);
    } else if (!path.empty() && path.front() == '/') {
        // An absolute path that does not continue below the root. The bare root path also ends
        // here, since it is not longer than the root; use "" to name the root.
        return std::nullopt;
    } else {
        rest = path;
    }
    return NormalizeEntry(rest);
}

bool Package::Exists(std::string_view path) const {
    auto entry = EntryOf(path);
    if (!entry || entry->empty()) return false;
    if (archive_) {
        std::lock_guard lock(archive_->mutex);
        return archive_->files.find(*entry) != archive_->files.end();
    }
    // The error_code overloads turn an unreadable path into a miss instead of an exception.
    std::error_code ec;
    return fs::is_regular_file(root_ / *entry, ec);
}

std::optional<std::uint64_t> Package::FileSize(std::string_view path) const {
    auto entry = EntryOf(path);
    if (!entry || entry->empty()) return std::nullopt;
    if (archive_) {
        std::lock_guard lock(archive_->mutex);
        auto it = archive_->files.find(*entry);
        if (it == archive_->files.end()) return std::nullopt;
        zip_stat_t st;
        zip_stat_init(&st);
        // The size field means something only when libzip sets its flag in `valid`.
        if (zip_stat_index(archive_->zip, it->second, 0, &st) != 0 || !(st.valid & ZIP_STAT_SIZE))
            return std::nullopt;
        return static_cast<std::uint64_t>(st.size);
    }
    std::error_code ec;
    fs::path file = root_ / *entry;
    if (!fs::is_regular_file(file, ec)) return std::nullopt;
    auto size = fs::file_size(file, ec);
    if (ec) return std::nullopt;
    return static_cast<std::uint64_t>(size);
}

// All or nothing: a caller gets the complete content or nullopt, never the part read before an
// error.
std::optional<base::Bytes> Package::ReadFile(std::string_view path) const {
    auto entry = EntryOf(path);
    if (!entry || entry->empty()) return std::nullopt;
    if (!archive_) {
        std::error_code ec;
        fs::path file = root_ / *entry;
        if (!fs::is_regular_file(file, ec)) return std::nullopt;
        auto bytes = base::ReadAllBytes(file);
        if (!bytes) return std::nullopt;
        return std::move(bytes).Value();
    }
    // Held until the entry is closed, because the open entry reads through the shared zip handle.
    std::lock_guard lock(archive_->mutex);
    auto it = archive_->files.find(*entry);
    if (it == archive_->files.end()) return std::nullopt;
    zip_file_t* file = zip_fopen_index(archive_->zip, it->second, 0);
    if (!file) return std::nullopt;
    base::Bytes out;
    std::uint8_t buf[65536];
    bool ok = true;
    for (;;) {
        zip_int64_t n = zip_fread(file, buf, sizeof buf);
        if (n < 0) {
            // Leaves the loop instead of returning, so that the entry is still closed below.
            ok = false;
            break;
        }
        if (n == 0) break;
        out.insert(out.end(), buf, buf + n);
    }
    // A failed checksum shows up at close, so a corrupt entry never reads as complete.
    if (zip_fclose(file) != 0) ok = false;
    // libzip does not check the length: data that ends before (or runs past) the declared
    // size is damaged even when its CRC matches.
    zip_stat_t st;
    zip_stat_init(&st);
    if (zip_stat_index(archive_->zip, it->second, 0, &st) != 0 || !(st.valid & ZIP_STAT_SIZE) ||
        st.size != out.size())
        ok = false;
    if (!ok) return std::nullopt;
    return out;
}

std::optional<std::string> Package::ReadText(std::string_view path) const {
    auto bytes = ReadFile(path);
    if (!bytes) return std::nullopt;
    return base::ToText(*bytes);
}

std::vector<std::string> Package::List(std::string_view dir, bool recursive) const {
    std::vector<std::string> out;
    auto prefixEntry = EntryOf(dir);
    if (!prefixEntry) return out;
    // The added slash keeps "assets" from matching "assets2/x". An empty prefix matches every
    // name.
    std::string prefix = prefixEntry->empty() ? std::string() : *prefixEntry + "/";
    auto accept = [&](const std::string& name) {
        if (name.compare(0, prefix.size(), prefix) != 0) return false;
        // A further slash after the prefix means a deeper level: below "assets/", "assets/x.txt"
        // is a direct child and "assets/data/x.txt" is not.
        return recursive || name.find('/', prefix.size()) == std::string::npos;
    };
    if (archive_) {
        std::lock_guard lock(archive_->mutex);
        // The map is ordered, so names sharing the prefix sit next to each other: the walk starts
        // at the first, stops at the first mismatch and yields sorted output.
        for (auto it = archive_->files.lower_bound(prefix); it != archive_->files.end(); ++it) {
            if (it->first.compare(0, prefix.size(), prefix) != 0) break;
            if (accept(it->first)) out.push_back(it->first);
        }
        return out;
    }
    std::error_code ec;
    fs::path base = root_ / *prefixEntry;
    if (!fs::is_directory(base, ec)) return out;
    auto add = [&](const fs::directory_entry& e) {
        // Kept apart from the outer ec, which the loops below test: one file that cannot be
        // checked is skipped without ending the walk.
        std::error_code fileEc;
        if (!e.is_regular_file(fileEc)) return;
        // Relative to the package root, not to `dir`, and with forward slashes, so the names match
        // those a zip gives.
        out.push_back(e.path().lexically_relative(root_).generic_string());
    };
    // An error during the walk ends it, and the names gathered so far are returned.
    if (recursive) {
        for (fs::recursive_directory_iterator it(base, ec), end; !ec && it != end; it.increment(ec))
            add(*it);
    } else {
        for (fs::directory_iterator it(base, ec), end; !ec && it != end; it.increment(ec)) add(*it);
    }
    // Directory iteration has no set order; sorting gives the same order as the zip index.
    std::sort(out.begin(), out.end());
    return out;
}

std::string Package::ConfigString(std::string_view key, std::string_view fallback) const {
    auto it = config_.find(key);
    // A value of another type gives the fallback too, just like a missing key.
    if (it == config_.end() || !it->is_string()) return std::string(fallback);
    return it->get<std::string>();
}

std::string Package::TemplateEntry(std::string_view name) {
    // The name may contain slashes: "ui/panel" gives "resources/ui/panel.json".
    return std::string(kResourcesDir) + "/" + std::string(name) + ".json";
}

std::string Package::SceneEntry(std::string_view name) {
    return std::string(kResourcesDir) + "/scenes/" + std::string(name) + ".json";
}

}  // namespace engine
