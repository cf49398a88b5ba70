/*
 * Finds the application's home directory and makes it ready for use. DefaultRoot picks a path from
 * the environment and may return an empty one, which Open reports as a failure. For other paths
 * Open normalises the path, creates the directories and probes each by writing, and returns a Home
 * only when all of that worked.
 */
#include "engine/home.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <system_error>

#include "base/files.h"

namespace engine {
namespace {

namespace fs = std::filesystem;

// Access bits say little when running as root or on a read-only mount, so writability is
// proven by creating (and removing) a file.
base::Status ProbeWritable(const fs::path& dir) {
    // The process id keeps two processes starting on the same home from using one probe file.
    fs::path probe = dir / (".write-probe-" + std::to_string(::getpid()));
    int fd = ::open(probe.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) {
        return base::Status::Fail("home directory " + dir.string() +
                                  " is not writable: " + std::strerror(errno));
    }
    ::close(fd);
    ::unlink(probe.c_str());
    return base::Status::Ok();
}

}  // namespace

fs::path Home::DefaultRoot() {
    const char* xdg = std::getenv("XDG_DATA_HOME");
    if (xdg && *xdg && fs::path(xdg).is_absolute()) return fs::path(xdg) / "brakmor";
    const char* home = std::getenv("HOME");
    if (home && *home) return fs::path(home) / ".local" / "share" / "brakmor";
    return {};
}

base::Result<Home> Home::Open(const fs::path& root) {
    if (root.empty()) {
        return base::Result<Home>::Fail("no home directory: set --home, XDG_DATA_HOME or HOME");
    }
    std::error_code ec;
    fs::path absolute = fs::absolute(root, ec);
    if (ec) absolute = root;
    absolute = absolute.lexically_normal();
    // A trailing slash leaves an empty last component: "/data/app/" becomes "/data/app", while "/"
    // is its own parent and stays as it is.
    if (absolute.has_parent_path() && absolute.filename().empty())
        absolute = absolute.parent_path();
    Home home(absolute);
    // The root goes first because the other three lie inside it.
    for (const fs::path& dir : {home.Root(), home.FilesDir(), home.PrefsDir(), home.LogsDir()}) {
        if (auto status = base::EnsureDir(dir); !status) {
            return base::Result<Home>::Fail("home directory " + home.Root().string() +
                                            " is not usable: " + status.Error());
        }
        if (auto status = ProbeWritable(dir); !status) {
            return base::Result<Home>::Fail(status.Error());
        }
    }
    return home;
}

}  // namespace engine
