#pragma once
// File helpers with failures reported by value, and the atomic replace that stores which must
// survive a crash (the settings store, version files) are written through.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/bytes.h"
#include "base/result.h"

namespace base {

Result<Bytes> ReadAllBytes(const std::filesystem::path& path);
Result<std::string> ReadAllText(const std::filesystem::path& path);

// Creates the directory and its missing parents; an existing directory is fine, an existing
// non-directory at the path is a failure.
Status EnsureDir(const std::filesystem::path& path);

// Plain write (create or truncate), no crash guarantee; for caches and downloads.
Status WriteAll(const std::filesystem::path& path, ByteView data);
Status WriteAll(const std::filesystem::path& path, std::string_view text);

// Stages of an atomic replace, in order.
enum class AtomicWriteStage {
    TempWritten,  // the data is in the temporary file, not yet on disk
    TempSynced,   // the temporary file is flushed to disk; the target is still the old file
    Renamed,      // the temporary file has replaced the target; the directory is not yet synced
};

struct AtomicWriteOptions {
    bool syncDirectory = true;
    // For tests: behave as if the process died right after this stage: stop there, leave the
    // temporary file behind as a crash would, and report failure.
    std::optional<AtomicWriteStage> simulateCrashAfter;
};

// Replaces `path` so that readers (and a later start after a crash) see either the whole old
// content or the whole new one: write a temporary file in the same directory, flush and fsync
// it, rename it over the target, then fsync the directory so the rename itself is durable.
Status WriteAtomic(const std::filesystem::path& path, ByteView data,
                   const AtomicWriteOptions& options = {});
Status WriteAtomic(const std::filesystem::path& path, std::string_view text,
                   const AtomicWriteOptions& options = {});

// For tests of code that writes through WriteAtomic without exposing its options: while an
// instance lives, every WriteAtomic on the same thread simulates a crash after `stage`.
class ScopedAtomicWriteCrash {
  public:
    explicit ScopedAtomicWriteCrash(AtomicWriteStage stage);
    ~ScopedAtomicWriteCrash();
    ScopedAtomicWriteCrash(const ScopedAtomicWriteCrash&) = delete;
    ScopedAtomicWriteCrash& operator=(const ScopedAtomicWriteCrash&) = delete;

  private:
    std::optional<AtomicWriteStage> previous_;
};

// The first symbolic link on the way from `root` down to `target` (exclusive of `target`
// itself), or none. A path below `root` that crosses a link could lead anywhere on the device.
std::optional<std::filesystem::path> LinkOnTheWay(const std::filesystem::path& root,
                                                  const std::filesystem::path& target);

// Flushes everything written to the file system holding `path` to the disk (syncfs).
Status SyncFileSystem(const std::filesystem::path& path);

// Moves every regular file below `from` to the same place below `to` (creating folders,
// replacing files, never through a symbolic link below `to`), each by a rename, so a reader
// sees every file either old or new, never half written. The files named in `last` (relative,
// '/'-separated) are moved after all the others, once those are flushed to the disk. `from`
// and `to` must be on one file system.
Status MoveFilesInto(const std::filesystem::path& from, const std::filesystem::path& to,
                     const std::vector<std::string>& last = {});

// Splits a relative "a/b/c" path into its parts, dropping empty and "." parts; nullopt when a
// part is "..", so the path can never climb out of the folder it is taken below.
std::optional<std::vector<std::string>> SplitRelativePath(std::string_view path);

}  // namespace base
