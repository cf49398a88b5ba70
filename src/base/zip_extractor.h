#pragma once
// Extracting a zip archive that came from outside (an update package, an archive a script
// downloaded) into a folder, with every check such an archive needs, in one place:
//
//  - Nothing is ever written outside the release path: an entry whose name is absolute,
//    contains a ".." step, starts with a drive letter, or that is a symbolic link fails the
//    extraction, and no path is followed through a symbolic link found below the release path.
//  - What the archive may expand to is capped: its entry count (checked at open, before the
//    entry list is built), the sum of its declared sizes (never more than the free space of
//    the release path's file system less a margin), and each large entry's ratio of declared
//    to compressed size. An entry that holds more than it declares fails when it gets there.
//
// Every name and cap is checked before the first byte is written. The failure text names the
// entry or the cap (with its setting's name); the callers log it after "unzip error ".

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include <nlohmann/json_fwd.hpp>

#include "base/bytes.h"
#include "base/result.h"
#include "base/zip_archive.h"

namespace base {

struct ZipLimits {
    // Keys of the deployment settings (config/shell.json) that override the defaults.
    static constexpr const char* kMaxBytesKey = "maxUnzipBytes";
    static constexpr const char* kMaxEntriesKey = "maxUnzipEntries";
    static constexpr const char* kMaxRatioKey = "maxUnzipRatio";

    // Generous defaults: a whole game's resources fit; a zip bomb does not.
    static constexpr std::uint64_t kDefaultMaxBytes = 4ull << 30;  // 4 GiB
    static constexpr std::uint64_t kDefaultMaxEntries = 262144;
    static constexpr std::uint64_t kDefaultMaxRatio = 200;
    // Entries declaring less than this are never refused for their ratio: small files of
    // repeated text compress very well and can do no harm.
    static constexpr std::uint64_t kRatioFloorBytes = 1ull << 20;
    // Free space the extraction leaves on the target's file system for everything else.
    static constexpr std::uint64_t kFreeSpaceMargin = 32ull << 20;

    std::uint64_t maxBytes = kDefaultMaxBytes;
    std::uint64_t maxEntries = kDefaultMaxEntries;
    std::uint64_t maxRatio = kDefaultMaxRatio;

    // The limits of the deployment settings; keys that are missing keep their defaults.
    static ZipLimits FromConfig(const nlohmann::ordered_json& config);
    // Empty when every limit key present is a positive integer, else the fault.
    static std::string ValidateConfig(const nlohmann::ordered_json& config);
};

struct ZipExtractOptions {
    ZipLimits limits;
    // The copy buffer.
    std::size_t bufferSize = 10240;
    // Called after each entry (written or not) with count / total, in the extracting thread.
    std::function<void(double)> progress;
    // Flush everything written to the disk before reporting success.
    bool sync = false;
    // Free bytes of the file system holding the path; default std::filesystem::space. Tests
    // give a figure of their own.
    std::function<std::optional<std::uint64_t>(const std::filesystem::path&)> freeSpace;
};

// Extracts every entry below releasePath (created when missing) in archive order, replacing
// files that are there. Directory entries and entries that name nothing write nothing. On a
// failure the files already written stay; the text says why.
Status ExtractZip(ZipArchive& archive, const std::filesystem::path& releasePath,
                  const ZipExtractOptions& options);
// The same for an archive file (streamed entry by entry, never held in memory) or bytes.
Status ExtractZipFile(const std::filesystem::path& zipFile,
                      const std::filesystem::path& releasePath, const ZipExtractOptions& options);
Status ExtractZipBytes(ByteView zipContent, const std::filesystem::path& releasePath,
                       const ZipExtractOptions& options);

}  // namespace base
