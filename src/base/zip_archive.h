#pragma once
// Reading zip archives (asset bundles, update packages, zip-packaged installs) from a file or
// from bytes in memory, over libzip. A corrupt or truncated archive is an error value at open
// or at read time, never a crash. One archive object is used by one thread at a time.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/bytes.h"
#include "base/result.h"
#include "base/zip_entry_reader.h"

namespace base {

namespace zipdetail {
struct ArchiveHandle;
}

struct ZipEntry {
    std::uint64_t index = 0;
    std::string name;  // as stored, UTF-8, '/' separated; directories end with '/'
    std::uint64_t size = 0;
    std::uint64_t compressedSize = 0;
    std::uint32_t crc = 0;
    std::uint32_t unixMode = 0;  // st_mode bits when written on a Unix system, else 0
    bool isDirectory = false;
    bool isSymlink = false;
    bool isCompressed = false;  // anything other than stored
};

struct ZipOpenOptions {
    // An archive with more entries fails at open, before its entry list is built.
    std::uint64_t maxEntries = UINT64_MAX;
    // Named in that failure: the setting the limit comes from.
    std::string maxEntriesName;
};

class ZipArchive {
  public:
    static constexpr std::uint64_t kDefaultMaxEntryBytes = 1ull << 30;

    static Result<ZipArchive> OpenFile(const std::filesystem::path& path,
                                       const ZipOpenOptions& options = {});
    // The archive keeps its own copy of the bytes (or takes them over when moved in).
    static Result<ZipArchive> OpenMemory(Bytes data, const ZipOpenOptions& options = {});
    static Result<ZipArchive> OpenMemory(ByteView data, const ZipOpenOptions& options = {}) {
        return OpenMemory(Bytes(data.begin(), data.end()), options);
    }

    ZipArchive(ZipArchive&&) noexcept;
    ZipArchive& operator=(ZipArchive&&) noexcept;
    ~ZipArchive();

    // Entries in archive order, read once at open.
    const std::vector<ZipEntry>& Entries() const { return entries_; }
    std::size_t EntryCount() const { return entries_.size(); }
    // Index of the entry with exactly this name.
    std::optional<std::size_t> Find(std::string_view name) const;

    // The whole decompressed entry, checked against its CRC. More than maxBytes (whatever the
    // header claims) fails instead of allocating.
    Result<Bytes> Read(std::size_t index, std::uint64_t maxBytes = kDefaultMaxEntryBytes);
    Result<Bytes> Read(std::string_view name, std::uint64_t maxBytes = kDefaultMaxEntryBytes);
    // A reader that streams the entry in chunks; it stays valid even if this object goes.
    Result<ZipEntryReader> Open(std::size_t index);

    // `root` joined with an entry name, or none when the name could escape `root` (absolute,
    // "..", a drive letter, NUL) or names nothing (empty, only "/" or "."). Backslashes count
    // as separators, as archivers on some systems write them.
    static std::optional<std::filesystem::path> SafeJoin(const std::filesystem::path& root,
                                                         std::string_view entryName);

  private:
    explicit ZipArchive(std::shared_ptr<zipdetail::ArchiveHandle> handle);
    std::shared_ptr<zipdetail::ArchiveHandle> handle_;
    std::vector<ZipEntry> entries_;
};

}  // namespace base
