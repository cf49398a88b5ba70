/*
 * Turns a zip file or a byte buffer into a list of entry records plus a shared libzip handle, and
 * serves lookups and reads from the two. Both open paths fill the handle first, then build the
 * list in one pass, so a failure in either step yields an error and no archive object. Lookups
 * search that list alone; reading goes through a streaming reader, which the whole-entry read
 * drains under a byte limit. The path join uses no archive state and only turns an entry name into
 * a path below a root.
 */
#include "base/zip_archive.h"

#include <sys/stat.h>

#include <algorithm>

#include <fmt/format.h>

#include "base/files.h"
#include "base/zip_entry_state.h"
#include "base/zip_handle.h"

namespace base {
namespace {

// Makes one record per libzip index, in index order and without gaps, so a position in the result
// is also the index libzip expects. Open relies on this. One unreadable entry fails the whole
// listing.
Result<std::vector<ZipEntry>> ListEntries(zip_t* za, const ZipOpenOptions& options) {
    const zip_int64_t count = zip_get_num_entries(za, 0);
    if (count < 0) return Result<std::vector<ZipEntry>>::Fail("cannot count zip entries");
    // The count is known to be non-negative here, so the cast keeps its value. The limit itself is
    // allowed: with maxEntries 1000, 1000 entries pass and 1001 fail.
    if (static_cast<std::uint64_t>(count) > options.maxEntries) {
        std::string limit = std::to_string(options.maxEntries);
        if (!options.maxEntriesName.empty()) limit += " (" + options.maxEntriesName + ")";
        return Result<std::vector<ZipEntry>>::Fail(
            fmt::format("the archive has {} entries, more than the limit of {}", count, limit));
    }
    std::vector<ZipEntry> entries;
    // The count comes from the archive, so the up-front reservation stops at 1048576 records; a
    // longer list grows as entries are really read.
    entries.reserve(static_cast<std::size_t>(std::min<zip_int64_t>(count, 1 << 20)));
    for (zip_uint64_t i = 0; i < static_cast<zip_uint64_t>(count); ++i) {
        zip_stat_t st;
        zip_stat_init(&st);
        if (zip_stat_index(za, i, 0, &st) != 0) {
            return Result<std::vector<ZipEntry>>::Fail(
                fmt::format("cannot read zip entry {}: {}", i, zip_strerror(za)));
        }
        ZipEntry e;
        e.index = i;
        // libzip sets a valid bit for each field it filled in. A field without its bit keeps the
        // ZipEntry default, such as size 0 or an empty name.
        if (st.valid & ZIP_STAT_NAME && st.name) e.name = st.name;
        if (st.valid & ZIP_STAT_SIZE) e.size = st.size;
        if (st.valid & ZIP_STAT_COMP_SIZE) e.compressedSize = st.comp_size;
        if (st.valid & ZIP_STAT_CRC) e.crc = st.crc;
        if (st.valid & ZIP_STAT_COMP_METHOD) e.isCompressed = st.comp_method != ZIP_CM_STORE;
        zip_uint8_t opsys = 0;
        zip_uint32_t attr = 0;
        if (zip_file_get_external_attributes(za, i, 0, &opsys, &attr) == 0) {
            if (opsys == ZIP_OPSYS_UNIX) {
                // Unix archivers keep st_mode in the upper 16 bits: 0xA1FF0000 gives 0xA1FF, octal
                // 120777, which is a symlink.
                e.unixMode = attr >> 16;
                e.isSymlink = S_ISLNK(e.unixMode);
                e.isDirectory = S_ISDIR(e.unixMode);
            } else if (opsys == ZIP_OPSYS_DOS) {
                e.isDirectory = (attr & 0x10) != 0;  // the MS-DOS directory attribute
            }
        }
        // Covers entries whose attributes are absent or come from another system. It can only set
        // the flag, never clear one found above.
        if (!e.name.empty() && e.name.back() == '/') e.isDirectory = true;
        entries.push_back(std::move(e));
    }
    return entries;
}

}  // namespace

ZipArchive::ZipArchive(std::shared_ptr<zipdetail::ArchiveHandle> handle)
    : handle_(std::move(handle)) {}
ZipArchive::ZipArchive(ZipArchive&&) noexcept = default;
ZipArchive& ZipArchive::operator=(ZipArchive&&) noexcept = default;
ZipArchive::~ZipArchive() = default;

Result<ZipArchive> ZipArchive::OpenFile(const std::filesystem::path& path,
                                        const ZipOpenOptions& options) {
    // libzip reads a zero-length file as an archive without entries; for a download or a
    // bundle that is a failed write, not a valid empty archive.
    std::error_code ec;
    // The error_code overloads do not throw. A missing path is not a regular file, so it falls
    // through to zip_open, which supplies the error text.
    if (std::filesystem::is_regular_file(path, ec) && std::filesystem::file_size(path, ec) == 0 &&
        !ec) {
        return Result<ZipArchive>::Fail(
            fmt::format("cannot open zip {}: empty file", path.string()));
    }
    int code = 0;
    auto handle = std::make_shared<zipdetail::ArchiveHandle>();
    handle->za = zip_open(path.c_str(), ZIP_RDONLY, &code);
    if (!handle->za) {
        return Result<ZipArchive>::Fail(
            fmt::format("cannot open zip {}: {}", path.string(), zipdetail::ErrorText(code)));
    }
    auto entries = ListEntries(handle->za, options);
    if (!entries)
        return Result<ZipArchive>::Fail(fmt::format("zip {}: {}", path.string(), entries.Error()));
    ZipArchive a(std::move(handle));
    a.entries_ = std::move(*entries);
    return a;
}

Result<ZipArchive> ZipArchive::OpenMemory(Bytes data, const ZipOpenOptions& options) {
    if (data.empty()) return Result<ZipArchive>::Fail("cannot open zip from memory: no data");
    auto handle = std::make_shared<zipdetail::ArchiveHandle>();
    // The bytes must be in their final place before the source is created: the 0 passed below
    // tells libzip to use this buffer without copying or freeing it, so it has to outlive the open
    // archive.
    handle->memory = std::move(data);
    zip_error_t err;
    zip_error_init(&err);
    zip_source_t* src =
        zip_source_buffer_create(handle->memory.data(), handle->memory.size(), 0, &err);
    if (!src) {
        std::string msg = zip_error_strerror(&err);
        zip_error_fini(&err);
        return Result<ZipArchive>::Fail("cannot read zip from memory: " + msg);
    }
    handle->za = zip_open_from_source(src, ZIP_RDONLY, &err);
    if (!handle->za) {
        // A successful open takes over the source, so it is freed by hand only on this path. The
        // message is copied before zip_error_fini releases the error's storage.
        zip_source_free(src);
        std::string msg = zip_error_strerror(&err);
        zip_error_fini(&err);
        return Result<ZipArchive>::Fail("cannot open zip from memory: " + msg);
    }
    zip_error_fini(&err);
    auto entries = ListEntries(handle->za, options);
    if (!entries) return Result<ZipArchive>::Fail(entries.Error());
    ZipArchive a(std::move(handle));
    a.entries_ = std::move(*entries);
    return a;
}

// Linear and byte-exact, so case matters; with duplicate names the first entry wins.
std::optional<std::size_t> ZipArchive::Find(std::string_view name) const {
    for (std::size_t i = 0; i < entries_.size(); ++i) {
        if (entries_[i].name == name) return i;
    }
    return std::nullopt;
}

Result<ZipEntryReader> ZipArchive::Open(std::size_t index) {
    if (!handle_ || index >= entries_.size()) {
        return Result<ZipEntryReader>::Fail(fmt::format("no zip entry with index {}", index));
    }
    auto state = std::make_unique<ZipEntryReader::State>();
    // The reader shares the handle, which keeps the libzip archive and any memory buffer behind it
    // available after this object is gone.
    state->archive = handle_;
    state->name = entries_[index].name;
    state->size = entries_[index].size;
    state->file = zip_fopen_index(handle_->za, index, 0);
    if (!state->file) {
        return Result<ZipEntryReader>::Fail(
            fmt::format("cannot open zip entry '{}': {}", state->name, zip_strerror(handle_->za)));
    }
    return ZipEntryReader(std::move(state));
}

Result<Bytes> ZipArchive::Read(std::size_t index, std::uint64_t maxBytes) {
    auto reader = Open(index);
    if (!reader) return Result<Bytes>::Fail(reader.Error());
    // Open has already checked the index, so entries_[index] is in range below. An entry declaring
    // 5 GiB under the default limit still reserves just 16 MiB.
    Bytes out;
    // The declared size only guides the first allocation; it may lie.
    out.reserve(static_cast<std::size_t>(
        std::min<std::uint64_t>({entries_[index].size, maxBytes, 16u << 20})));
    std::uint8_t buf[65536];
    for (;;) {
        auto n = reader->Read(buf);
        if (!n) return Result<Bytes>::Fail(n.Error());
        // The buffer is never empty, so 0 means the end of the data, and the reader reports it
        // only once the total equals the declared size.
        if (*n == 0) break;
        // Tested before appending, so the result never exceeds maxBytes. With a limit of 100000,
        // the first 65536 bytes fit and a second full chunk fails at 131072.
        if (out.size() + *n > maxBytes) {
            return Result<Bytes>::Fail(fmt::format("zip entry '{}' is larger than {} bytes",
                                                   entries_[index].name, maxBytes));
        }
        out.insert(out.end(), buf, buf + *n);
    }
    return out;
}

Result<Bytes> ZipArchive::Read(std::string_view name, std::uint64_t maxBytes) {
    auto i = Find(name);
    if (!i) return Result<Bytes>::Fail(fmt::format("no zip entry named '{}'", name));
    return Read(*i, maxBytes);
}

std::optional<std::filesystem::path> ZipArchive::SafeJoin(const std::filesystem::path& root,
                                                          std::string_view entryName) {
    // Appending an absolute path with /= would replace the root instead of extending it.
    if (entryName.empty() || entryName.front() == '/' || entryName.front() == '\\')
        return std::nullopt;
    // System calls stop at a NUL, so the path opened would differ from the name checked.
    if (entryName.find('\0') != std::string_view::npos) return std::nullopt;
    if (entryName.size() >= 2 && entryName[1] == ':') return std::nullopt;
    std::string name(entryName);
    // Must come before the split, so that "..\x" is judged as "../x" and not as one odd file name.
    std::replace(name.begin(), name.end(), '\\', '/');
    const auto parts = SplitRelativePath(name);
    if (!parts || parts->empty()) return std::nullopt;
    std::filesystem::path joined = root;
    for (const std::string& part : *parts) joined /= part;
    return joined;
}

}  // namespace base
