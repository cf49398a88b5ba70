#pragma once
// Writing zip archives (the pack tool's bundles and update packages, test fixtures) over
// libzip, to a file or to memory. Nothing is written until Close(); an unclosed writer is
// discarded without touching the target.

#include <cstdint>
#include <ctime>
#include <deque>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "base/bytes.h"
#include "base/result.h"

namespace base {

enum class ZipCompression { Store, Deflate };

class ZipWriter {
  public:
    // Replaces any file at `path` when closed.
    static Result<ZipWriter> Create(const std::filesystem::path& path);
    static Result<ZipWriter> CreateInMemory();

    ZipWriter(ZipWriter&&) noexcept;
    ZipWriter& operator=(ZipWriter&&) noexcept;
    ~ZipWriter();

    // Entry names use '/' separators; adding a name twice replaces the earlier entry.
    Status AddBytes(std::string_view name, ByteView data,
                    ZipCompression method = ZipCompression::Deflate);
    Status AddBytes(std::string_view name, std::string_view data,
                    ZipCompression method = ZipCompression::Deflate) {
        return AddBytes(name, AsBytes(data), method);
    }
    // The file is read when the archive is closed; it must exist now.
    Status AddFile(std::string_view name, const std::filesystem::path& source,
                   ZipCompression method = ZipCompression::Deflate);
    Status AddDirectory(std::string_view name);
    // An entry marked as a Unix symbolic link whose data is the link target.
    Status AddSymlink(std::string_view name, std::string_view target);

    // Every entry added from now on gets this modification time (for reproducible archives).
    void SetModificationTime(std::time_t mtime) { mtime_ = mtime; }
    std::size_t EntryCount() const;

    // Writes the archive. An archive with no entries is still written (22 bytes).
    Status Close();
    // For writers made by CreateInMemory: closes and hands over the archive bytes.
    Result<Bytes> CloseToBytes();

  private:
    struct State;
    explicit ZipWriter(std::unique_ptr<State> state);
    // Adds an entry whose data is a copy of `data`, kept until the archive is written.
    Status AddBuffer(std::string_view name, ByteView data, ZipCompression method,
                     std::uint32_t mode);
    Status Finish(std::int64_t index, std::string_view name, ZipCompression method,
                  std::uint32_t mode);

    std::unique_ptr<State> state_;
    std::optional<std::time_t> mtime_;
};

}  // namespace base
