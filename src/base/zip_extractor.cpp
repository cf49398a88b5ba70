/*
 * Unpacks an archive in two passes. Plan first gives each entry a target path or none and checks
 * the caps, using only what the archive declares; WriteEntry then copies the entries that have a
 * target, one by one, through a single shared buffer. The two passes are joined by position: slot
 * i of the plan belongs to entry i of the archive. Helpers report trouble by throwing, and
 * ExtractZip turns that into a failed Status. The two other entry points create the folder, open
 * the archive with the entry cap and hand over to ExtractZip.
 */
#include "base/zip_extractor.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <span>
#include <stdexcept>
#include <string_view>
#include <system_error>
#include <vector>

#include <fmt/format.h>

#include "base/files.h"
#include "base/json.h"

namespace base {
namespace {

namespace fs = std::filesystem;

// Carries a finished failure text from the helpers up to the catch in ExtractZip, which passes it
// on unchanged. Exceptions from std::filesystem end in the same catch.
class ExtractError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

std::string Quoted(std::string_view name) {
    return "\"" + std::string(name) + "\"";
}

// True for names made only of dots and slashes, such as "./" or ".". It is also true for "..", so
// TargetOf has to look for that separately.
bool NamesNothing(std::string_view name) {
    return name.find_first_not_of("./\\") == std::string_view::npos;
}

// Where an entry goes: none for entries that write nothing (empty names, directories); an
// ExtractError for a name that could leave releasePath or an entry that is a symbolic link.
std::optional<fs::path> TargetOf(const fs::path& releasePath, const ZipEntry& entry) {
    const std::string_view name = entry.name;
    if (name.empty()) return std::nullopt;
    // Tested before the path is joined, so a link is refused even when its own name is harmless.
    if (entry.isSymlink) throw ExtractError("entry " + Quoted(name) + " is a symbolic link");
    std::optional<fs::path> target = ZipArchive::SafeJoin(releasePath, name);
    if (!target) {
        // SafeJoin gives no path both for harmless names and for bad ones, and this tells them
        // apart. "./" is skipped; "/" is rooted and "./.." contains "..", so both fail the
        // extraction.
        const bool rooted = name.front() == '/' || name.front() == '\\';
        if (!rooted && NamesNothing(name) && name.find("..") == std::string_view::npos)
            return std::nullopt;
        throw ExtractError("entry " + Quoted(name) + " would be written outside the release path");
    }
    // Comes after the name check on purpose: a directory entry whose name is refused fails the
    // extraction instead of being skipped.
    if (entry.isDirectory || name.back() == '/' || name.back() == '\\') return std::nullopt;
    return target;
}

// UINT64_MAX stands for "unknown", whether the caller's function gives no figure or the system
// query fails. The free space check in Plan then has no practical effect, and only the configured
// caps remain.
std::uint64_t FreeBytes(const ZipExtractOptions& options, const fs::path& path) {
    if (options.freeSpace) {
        if (auto free = options.freeSpace(path)) return *free;
        return UINT64_MAX;
    }
    std::error_code ec;
    const fs::space_info info = fs::space(path, ec);
    return ec ? UINT64_MAX : static_cast<std::uint64_t>(info.available);
}

// The whole plan: every target and every cap, before anything is written.
std::vector<std::optional<fs::path>> Plan(const ZipArchive& archive, const fs::path& releasePath,
                                          const ZipExtractOptions& options) {
    const ZipLimits& limits = options.limits;
    // OpenOptions already applies this cap when the archive is opened, but ExtractZip can also be
    // handed an archive that was opened with other options.
    if (archive.EntryCount() > limits.maxEntries)
        throw ExtractError(fmt::format("the archive has {} entries, more than the limit of {} ({})",
                                       archive.EntryCount(), limits.maxEntries,
                                       ZipLimits::kMaxEntriesKey));
    std::vector<std::optional<fs::path>> targets;
    targets.reserve(archive.EntryCount());
    std::uint64_t total = 0;
    for (const ZipEntry& entry : archive.Entries()) {
        // Skipped entries get an empty slot too, which keeps the indexes equal to those of the
        // archive's entries. They count towards neither the ratio check nor the total.
        targets.push_back(TargetOf(releasePath, entry));
        if (!targets.back()) continue;
        // The division drops the remainder: with a limit of 200, 2097152 bytes from 10400 give 201
        // and are refused, while from 10485 they give 200 and pass. Taking at least 1 as the
        // divisor avoids dividing by zero when the compressed size is declared as 0.
        if (entry.size >= ZipLimits::kRatioFloorBytes &&
            entry.size / std::max<std::uint64_t>(entry.compressedSize, 1) > limits.maxRatio)
            throw ExtractError(fmt::format(
                "entry {} declares {} bytes from {} compressed, more than {} times as many "
                "({})",
                Quoted(entry.name), entry.size, entry.compressedSize, limits.maxRatio,
                ZipLimits::kMaxRatioKey));
        total += entry.size;
        if (total > limits.maxBytes)
            throw ExtractError(
                fmt::format("the archive expands to more than the limit of {} bytes ({})",
                            limits.maxBytes, ZipLimits::kMaxBytesKey));
    }
    const std::uint64_t free = FreeBytes(options, releasePath);
    // The values are unsigned, so a plain subtraction would wrap to a huge number when less than
    // the margin is free. With 20 MiB free and a margin of 32 MiB the room is 0, and only a plan
    // of 0 bytes passes.
    const std::uint64_t room =
        free > ZipLimits::kFreeSpaceMargin ? free - ZipLimits::kFreeSpaceMargin : 0;
    if (total > room)
        throw ExtractError(fmt::format(
            "the archive expands to {} bytes, more than the {} bytes free on {} less a margin "
            "of {}",
            total, free, releasePath.string(), ZipLimits::kFreeSpaceMargin));
    return targets;
}

// Owns one descriptor, so that it is closed when WriteEntry leaves by an exception.
class Fd {
  public:
    explicit Fd(int fd) : fd_(fd) {}
    ~Fd() {
        if (fd_ >= 0) ::close(fd_);
    }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    int Get() const { return fd_; }
    // Gives up ownership: the destructor skips a negative value, so the caller must close what it
    // gets.
    int Release() {
        const int fd = fd_;
        fd_ = -1;
        return fd;
    }

  private:
    int fd_;
};

// Writes one planned entry as a new file. Permissions stored in the archive are not applied; the
// mode asked for is always 0644.
void WriteEntry(ZipArchive& archive, std::size_t index, const fs::path& releasePath,
                const fs::path& target, std::span<std::uint8_t> buffer) {
    const ZipEntry& entry = archive.Entries()[index];
    const std::string& name = entry.name;
    // Looked at again for each entry, and before create_directories, which would otherwise make
    // folders on the far side of a link.
    if (auto link = LinkOnTheWay(releasePath, target))
        throw ExtractError("entry " + Quoted(name) +
                           " would be written through the symbolic link " + link->string());
    fs::create_directories(target.parent_path());
    std::error_code ec;
    // symlink_status looks at the name itself, not at what a link points to, so a link is removed
    // and its destination stays. The name must be free because O_EXCL below refuses an existing
    // one.
    if (fs::symlink_status(target, ec).type() != fs::file_type::not_found) fs::remove(target);

    // The reader's errors name the entry already.
    auto reader = archive.Open(index);
    if (!reader) throw ExtractError(reader.Error());

    // A new file, never one reached through a link that appeared meanwhile.
    Fd fd(::open(target.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644));
    if (fd.Get() < 0)
        throw ExtractError("cannot create " + target.string() + ": " + std::strerror(errno));

    std::uint64_t written = 0;
    for (;;) {
        auto n = reader->Read(buffer);
        if (!n) throw ExtractError(n.Error());
        if (*n == 0) break;
        written += *n;
        // Tested before the chunk is written, so the bytes beyond the declared size don't reach
        // the disk.
        if (written > entry.size)
            throw ExtractError(fmt::format("entry {} holds more than the {} bytes it declares",
                                           Quoted(name), entry.size));
        // write may take less than it is offered. If it takes 4096 of 10240 bytes, the next round
        // offers the remaining 6144 from offset 4096.
        std::size_t done = 0;
        while (done < *n) {
            const ssize_t w = ::write(fd.Get(), buffer.data() + done, *n - done);
            if (w < 0) {
                // Interrupted by a signal before anything was written; the same range is offered
                // again.
                if (errno == EINTR) continue;
                throw ExtractError("cannot write " + target.string() + ": " + std::strerror(errno));
            }
            done += static_cast<std::size_t>(w);
        }
    }
    // Closed by hand because close can report a write error that came late, which the destructor
    // would ignore. Release comes first so that the descriptor is not closed twice.
    if (::close(fd.Release()) != 0)
        throw ExtractError("cannot write " + target.string() + ": " + std::strerror(errno));
}

ZipOpenOptions OpenOptions(const ZipExtractOptions& options) {
    ZipOpenOptions open;
    open.maxEntries = options.limits.maxEntries;
    open.maxEntriesName = ZipLimits::kMaxEntriesKey;
    return open;
}

// Gives no value both for a missing key and for a bad one such as 0, -3, 2.5 or "100"; only
// `fault` tells them apart. It may be null, and a text already in it is kept, so the first fault
// wins.
std::optional<std::uint64_t> PositiveInteger(const Json& config, const char* key,
                                             std::string* fault) {
    auto it = config.find(key);
    if (it == config.end()) return std::nullopt;
    if (it->is_number_unsigned() && it->get<std::uint64_t>() > 0) return it->get<std::uint64_t>();
    if (it->is_number_integer() && it->get<std::int64_t>() > 0)
        return static_cast<std::uint64_t>(it->get<std::int64_t>());
    if (fault && fault->empty())
        *fault = std::string("\"") + key + "\" must be a whole number above 0";
    return std::nullopt;
}

}  // namespace

// Passes no fault text, so a bad value keeps its default just as a missing key does.
// ValidateConfig is the way to learn about it.
ZipLimits ZipLimits::FromConfig(const Json& config) {
    ZipLimits limits;
    if (!config.is_object()) return limits;
    if (auto v = PositiveInteger(config, kMaxBytesKey, nullptr)) limits.maxBytes = *v;
    if (auto v = PositiveInteger(config, kMaxEntriesKey, nullptr)) limits.maxEntries = *v;
    if (auto v = PositiveInteger(config, kMaxRatioKey, nullptr)) limits.maxRatio = *v;
    return limits;
}

// Only the fault text matters here, not the values. The first bad key in the order of the loop is
// reported, and a config that is not an object counts as having no fault.
std::string ZipLimits::ValidateConfig(const Json& config) {
    std::string fault;
    if (!config.is_object()) return fault;
    for (const char* key : {kMaxBytesKey, kMaxEntriesKey, kMaxRatioKey})
        PositiveInteger(config, key, &fault);
    return fault;
}

Status ExtractZip(ZipArchive& archive, const fs::path& releasePath,
                  const ZipExtractOptions& options) {
    try {
        fs::create_directories(releasePath);
        const std::size_t total = archive.EntryCount();
        // Leaves before any call to progress and before the sync.
        if (total == 0) return Status::Ok();
        const auto targets = Plan(archive, releasePath, options);
        // At least one byte: reading into an empty buffer would return 0, which WriteEntry takes
        // for the end of the entry.
        std::vector<std::uint8_t> buffer(std::max<std::size_t>(options.bufferSize, 1));
        for (std::size_t i = 0; i < total; ++i) {
            if (targets[i]) WriteEntry(archive, i, releasePath, *targets[i], buffer);
            // Outside the test above, so the fraction still reaches 1 when the last entries are
            // directories. Four entries report 0.25, 0.5, 0.75 and 1.
            if (options.progress)
                options.progress(static_cast<double>(i + 1) / static_cast<double>(total));
        }
        if (options.sync) {
            if (Status synced = SyncFileSystem(releasePath); !synced) return synced;
        }
        return Status::Ok();
    } catch (const std::exception& e) {
        return Status::Fail(e.what());
    }
}

Status ExtractZipFile(const fs::path& zipFile, const fs::path& releasePath,
                      const ZipExtractOptions& options) {
    std::error_code ec;
    // Uses the error code form because this runs outside the try block of ExtractZip.
    fs::create_directories(releasePath, ec);
    if (ec) return Status::Fail("cannot create " + releasePath.string() + ": " + ec.message());
    auto archive = ZipArchive::OpenFile(zipFile, OpenOptions(options));
    if (!archive) return Status::Fail(archive.Error());
    return ExtractZip(*archive, releasePath, options);
}

Status ExtractZipBytes(ByteView zipContent, const fs::path& releasePath,
                       const ZipExtractOptions& options) {
    std::error_code ec;
    fs::create_directories(releasePath, ec);
    if (ec) return Status::Fail("cannot create " + releasePath.string() + ": " + ec.message());
    auto archive = ZipArchive::OpenMemory(zipContent, OpenOptions(options));
    if (!archive) return Status::Fail(archive.Error());
    return ExtractZip(*archive, releasePath, options);
}

}  // namespace base
