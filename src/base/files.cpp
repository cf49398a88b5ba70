/*
 * Wraps POSIX and std::filesystem calls so that failures come back as a Status or Result naming
 * the path. Reads and writes loop over partial transfers on a descriptor that closes itself.
 * WriteAtomic builds on these: it fills a temporary file, syncs it, renames it over the target and
 * then syncs the directory, and that order is what makes it survive a crash. MoveFilesInto applies
 * the same idea to a tree, flushing the bulk of the files before it moves the ones held back. A
 * per-thread setting lets tests stop an atomic write partway.
 */
#include "base/files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>

#include <fmt/format.h>

namespace base {
namespace {

namespace fs = std::filesystem;

// Set by ScopedAtomicWriteCrash and read by WriteAtomic; being per thread, it leaves writes on
// other threads alone.
thread_local std::optional<AtomicWriteStage> t_crashAfter;

std::string ErrnoText(int err) {
    return std::strerror(err);
}

// Closes the descriptor when the scope ends, whatever path it leaves by.
class Fd {
  public:
    explicit Fd(int fd) : fd_(fd) {}
    ~Fd() { Close(); }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    int Get() const { return fd_; }
    bool Valid() const { return fd_ >= 0; }
    // Forgets the descriptor even when close fails, so the destructor does not close a number that
    // may already belong to another file. The result is returned because close can report a write
    // error that came late.
    int Close() {
        int rc = 0;
        if (fd_ >= 0) rc = ::close(fd_);
        fd_ = -1;
        return rc;
    }

  private:
    int fd_;
};

// Container is Bytes or std::string; both can reserve and append a range of chars.
template <class Container>
Result<Container> ReadWhole(const fs::path& path) {
    Fd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (!fd.Valid()) {
        return Result<Container>::Fail(
            fmt::format("cannot open {}: {}", path.string(), ErrnoText(errno)));
    }
    struct stat st {};
    // Opening a directory read-only succeeds, so it is caught here with a clear message before
    // read would fail.
    if (::fstat(fd.Get(), &st) == 0 && S_ISDIR(st.st_mode)) {
        return Result<Container>::Fail(
            fmt::format("cannot read {}: is a directory", path.string()));
    }
    Container out;
    // The size is only a hint for the allocation. The loop reads until read returns 0, so files
    // that report size 0 or grow meanwhile are still read to their end.
    if (st.st_size > 0) out.reserve(static_cast<std::size_t>(st.st_size));
    char buf[65536];
    for (;;) {
        const ssize_t n = ::read(fd.Get(), buf, sizeof buf);
        if (n < 0) {
            // A signal interrupted the call before any data arrived, so it is simply repeated.
            if (errno == EINTR) continue;
            return Result<Container>::Fail(
                fmt::format("cannot read {}: {}", path.string(), ErrnoText(errno)));
        }
        if (n == 0) break;
        out.insert(out.end(), buf, buf + n);
    }
    return out;
}

Status WriteFully(int fd, ByteView data, const fs::path& path) {
    std::size_t done = 0;
    while (done < data.size()) {
        const ssize_t n = ::write(fd, data.data() + done, data.size() - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            return Status::Fail(
                fmt::format("cannot write {}: {}", path.string(), ErrnoText(errno)));
        }
        // write may take fewer bytes than offered; the next round continues after those. Empty
        // data skips the loop and succeeds.
        done += static_cast<std::size_t>(n);
    }
    return Status::Ok();
}

// Appending to the full target path keeps the temporary file in the same directory, as rename
// cannot cross file systems. The process id separates processes and the atomic counter separates
// calls within one: "a.json" may become "a.json.tmp-4242-0".
fs::path TempNameFor(const fs::path& target) {
    static std::atomic<unsigned> counter{0};
    fs::path temp = target;
    temp += fmt::format(".tmp-{}-{}", ::getpid(), counter.fetch_add(1));
    return temp;
}

Status SyncDirectoryOf(const fs::path& target) {
    fs::path dir = target.parent_path();
    // A bare file name has an empty parent path, which stands for the current directory.
    if (dir.empty()) dir = ".";
    Fd fd(::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!fd.Valid()) {
        return Status::Fail(
            fmt::format("cannot open directory {}: {}", dir.string(), ErrnoText(errno)));
    }
    // EINVAL is what a file system returns when it does not support syncing a directory, so it is
    // not treated as a failure.
    if (::fsync(fd.Get()) != 0 && errno != EINVAL) {
        return Status::Fail(
            fmt::format("cannot sync directory {}: {}", dir.string(), ErrnoText(errno)));
    }
    return Status::Ok();
}

Status SimulatedCrash(AtomicWriteStage stage) {
    // Indexed by the enum's value, so the names must stay in the order of AtomicWriteStage.
    static constexpr const char* kNames[] = {"temp written", "temp synced", "renamed"};
    return Status::Fail(
        fmt::format("simulated crash after stage '{}'", kNames[static_cast<int>(stage)]));
}

}  // namespace

Result<Bytes> ReadAllBytes(const fs::path& path) {
    return ReadWhole<Bytes>(path);
}
Result<std::string> ReadAllText(const fs::path& path) {
    return ReadWhole<std::string>(path);
}

Status EnsureDir(const fs::path& path) {
    std::error_code ec;
    // is_directory follows links, so a symbolic link to a directory is accepted too.
    if (fs::is_directory(path, ec)) return Status::Ok();
    fs::create_directories(path, ec);
    if (ec)
        return Status::Fail(
            fmt::format("cannot create directory {}: {}", path.string(), ec.message()));
    if (!fs::is_directory(path, ec)) {
        return Status::Fail(
            fmt::format("cannot create directory {}: not a directory", path.string()));
    }
    return Status::Ok();
}

Status WriteAll(const fs::path& path, ByteView data) {
    Fd fd(::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666));
    if (!fd.Valid()) {
        return Status::Fail(fmt::format("cannot create {}: {}", path.string(), ErrnoText(errno)));
    }
    if (Status s = WriteFully(fd.Get(), data, path); !s) return s;
    // Closed by hand because the destructor would drop the error.
    if (fd.Close() != 0) {
        return Status::Fail(fmt::format("cannot close {}: {}", path.string(), ErrnoText(errno)));
    }
    return Status::Ok();
}

Status WriteAll(const fs::path& path, std::string_view text) {
    return WriteAll(path, AsBytes(text));
}

Status WriteAtomic(const fs::path& path, ByteView data, const AtomicWriteOptions& options) {
    // A stage given in the options wins over the one set for the thread.
    const std::optional<AtomicWriteStage> crashAfter =
        options.simulateCrashAfter ? options.simulateCrashAfter : t_crashAfter;
    const fs::path temp = TempNameFor(path);
    // The temporary file is removed on every failure except a simulated crash, which must
    // leave the disk exactly as a dead process would.
    bool keepTemp = false;
    auto fail = [&](Status s) {
        if (!keepTemp) ::unlink(temp.c_str());
        return s;
    };

    // O_EXCL refuses a name that already exists, even as a symbolic link. This failure returns
    // without calling fail, so a file that this call did not create is not deleted.
    Fd fd(::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666));
    if (!fd.Valid()) {
        return Status::Fail(fmt::format("cannot create {}: {}", temp.string(), ErrnoText(errno)));
    }
    if (Status s = WriteFully(fd.Get(), data, temp); !s) return fail(s);
    if (crashAfter == AtomicWriteStage::TempWritten) {
        keepTemp = true;
        return fail(SimulatedCrash(*crashAfter));
    }
    // Must come before the rename: otherwise a crash could leave the target's name on a file whose
    // data never reached the disk.
    if (::fsync(fd.Get()) != 0) {
        return fail(
            Status::Fail(fmt::format("cannot sync {}: {}", temp.string(), ErrnoText(errno))));
    }
    if (fd.Close() != 0) {
        return fail(
            Status::Fail(fmt::format("cannot close {}: {}", temp.string(), ErrnoText(errno))));
    }
    if (crashAfter == AtomicWriteStage::TempSynced) {
        keepTemp = true;
        return fail(SimulatedCrash(*crashAfter));
    }
    if (::rename(temp.c_str(), path.c_str()) != 0) {
        return fail(Status::Fail(fmt::format("cannot rename {} to {}: {}", temp.string(),
                                             path.string(), ErrnoText(errno))));
    }
    // Returns without fail because the temporary name is gone after the rename.
    if (crashAfter == AtomicWriteStage::Renamed) return SimulatedCrash(*crashAfter);
    // A failure here is reported although the new content is already in place; only its durability
    // is in doubt.
    if (options.syncDirectory) return SyncDirectoryOf(path);
    return Status::Ok();
}

Status WriteAtomic(const fs::path& path, std::string_view text, const AtomicWriteOptions& options) {
    return WriteAtomic(path, AsBytes(text), options);
}

// Keeps the previous stage so that nested instances restore it in reverse order.
ScopedAtomicWriteCrash::ScopedAtomicWriteCrash(AtomicWriteStage stage) : previous_(t_crashAfter) {
    t_crashAfter = stage;
}

ScopedAtomicWriteCrash::~ScopedAtomicWriteCrash() {
    t_crashAfter = previous_;
}

std::optional<fs::path> LinkOnTheWay(const fs::path& root, const fs::path& target) {
    fs::path at = root;
    const fs::path rel = target.lexically_relative(root);
    for (const fs::path& part : rel) {
        at /= part;
        // The target itself is not examined: for root /r and target /r/a/b, only /r/a is checked.
        if (at == target) return std::nullopt;
        std::error_code ec;
        // symlink_status looks at the link itself, where status would follow it.
        const fs::file_status st = fs::symlink_status(at, ec);
        // Nothing can exist below a missing folder, so no link can follow.
        if (ec || st.type() == fs::file_type::not_found) return std::nullopt;
        if (st.type() == fs::file_type::symlink) return at;
    }
    return std::nullopt;
}

// syncfs takes any open descriptor on the file system, so a file or a directory will do.
Status SyncFileSystem(const fs::path& path) {
    Fd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (!fd.Valid() || ::syncfs(fd.Get()) != 0)
        return Status::Fail(fmt::format("cannot flush {}: {}", path.string(), ErrnoText(errno)));
    return Status::Ok();
}

Status MoveFilesInto(const fs::path& from, const fs::path& to,
                     const std::vector<std::string>& last) {
    std::vector<fs::path> first, held;
    std::error_code ec;
    // The whole list is gathered before anything moves, so the renames do not change the folders
    // while they are being walked.
    for (auto it = fs::recursive_directory_iterator(from, ec); !ec && it != fs::end(it);
         it.increment(ec)) {
        // is_regular_file follows links, so links to files need the second test to be left out.
        if (!it->is_regular_file(ec) || it->is_symlink(ec)) continue;
        const fs::path rel = it->path().lexically_relative(from);
        // Names in `last` must match the relative path exactly, as in "sub/version"; a name that
        // matches nothing is ignored.
        const bool isLast = std::find(last.begin(), last.end(), rel.generic_string()) != last.end();
        (isLast ? held : first).push_back(rel);
    }
    if (ec) return Status::Fail(fmt::format("cannot list {}: {}", from.string(), ec.message()));
    auto move = [&](const fs::path& rel) -> Status {
        const fs::path target = to / rel;
        // Comes before create_directories, which would otherwise create folders through the link.
        // A link at the target itself is replaced by the rename, not followed.
        if (auto link = LinkOnTheWay(to, target))
            return Status::Fail(fmt::format("{} would be moved through the symbolic link {}",
                                            rel.generic_string(), link->string()));
        std::error_code mkdir;
        fs::create_directories(target.parent_path(), mkdir);
        if (mkdir)
            return Status::Fail(fmt::format("cannot create {}: {}", target.parent_path().string(),
                                            mkdir.message()));
        if (::rename((from / rel).c_str(), target.c_str()) != 0)
            return Status::Fail(
                fmt::format("cannot move {} into place: {}", target.string(), ErrnoText(errno)));
        return Status::Ok();
    };
    // The first failure ends the work; files already moved stay in their new place.
    for (const fs::path& rel : first)
        if (Status s = move(rel); !s) return s;
    if (held.empty()) return Status::Ok();
    // Once a held file shows up after a crash, the files moved before it are on the disk as well.
    // Without held files this costly flush is skipped.
    if (Status s = SyncFileSystem(to); !s) return s;
    for (const fs::path& rel : held)
        if (Status s = move(rel); !s) return s;
    return Status::Ok();
}

std::optional<std::vector<std::string>> SplitRelativePath(std::string_view path) {
    std::vector<std::string> parts;
    std::size_t pos = 0;
    // The end position is included, and next + 1 then passes it to end the loop. "a//./b" gives
    // "a" and "b", "/a" gives "a", and an empty path gives an empty list, not nullopt.
    while (pos <= path.size()) {
        std::size_t next = path.find('/', pos);
        if (next == std::string_view::npos) next = path.size();
        std::string_view part = path.substr(pos, next - pos);
        if (part == "..") return std::nullopt;
        if (!part.empty() && part != ".") parts.emplace_back(part);
        pos = next + 1;
    }
    return parts;
}

}  // namespace base
