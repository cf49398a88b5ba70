/*
 * Gives tests scratch directories, whole-file reads and writes, an edit of a zip's declared size,
 * and a child process runner. RunProcess prepares the arguments and environment, forks, and
 * connects the child through four pipes. One poll loop then feeds stdin and collects stdout and
 * stderr under a deadline, after which the child is reaped. A failed exec comes back on the fourth
 * pipe and turns into exit code 127, while a failed pipe or fork throws.
 */
#include "test_support.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <stdexcept>

extern char** environ;

namespace testsupport {
namespace fs = std::filesystem;

TempDir::TempDir(std::string_view prefix) {
    const char* tmp = std::getenv("TMPDIR");
    // An empty TMPDIR counts as unset.
    fs::path base = (tmp && *tmp) ? fs::path(tmp) : fs::path("/tmp");
    std::string templ = (base / (std::string(prefix) + "-XXXXXX")).string();
    // mkdtemp replaces the six X characters in place, so it needs a writable buffer, and templ
    // holds the real path afterwards.
    if (::mkdtemp(templ.data()) == nullptr) {
        throw std::runtime_error("mkdtemp failed for " + templ + ": " + std::strerror(errno));
    }
    path_ = templ;
}

TempDir::~TempDir() {
    // The error_code overloads keep a failed cleanup from throwing out of the destructor.
    std::error_code ec;
    // Tests may leave read-only directories behind; make them writable so removal succeeds.
    for (auto it = fs::recursive_directory_iterator(path_, ec);
         !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
        // is_directory follows links, so without the symlink test a link would have its target's
        // permissions changed, possibly outside this tree. The change is made before the iterator
        // steps on and descends into the directory.
        if (it->is_directory(ec) && !it->is_symlink(ec)) {
            fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ec);
        }
    }
    fs::remove_all(path_, ec);
}

void WriteFile(const fs::path& path, std::string_view content) {
    // A bare file name has no parent path, so there is nothing to create.
    if (path.has_parent_path()) fs::create_directories(path.parent_path());
    std::ofstream f(path, std::ios::binary | std::ios::trunc);
    if (!f) throw std::runtime_error("cannot create " + path.string());
    f.write(content.data(), static_cast<std::streamsize>(content.size()));
    if (!f) throw std::runtime_error("cannot write " + path.string());
}

void MarkTestDevice(const fs::path& home) {
    WriteFile(home / "files" / kTestDeviceMarker, "");
}

std::string ReadFile(const fs::path& path) {
    std::ifstream f(path, std::ios::binary);
    if (!f) throw std::runtime_error("cannot open " + path.string());
    std::ostringstream ss;
    // An empty file sets failbit on ss, which str() ignores, so the result is an empty string.
    ss << f.rdbuf();
    return ss.str();
}

void SetZipDeclaredSize(std::string& zip, std::string_view entry, std::uint32_t size) {
    // Central directory headers: signature PK\1\2, the size at offset 24, the name length at
    // 28 and the name at 46.
    for (std::size_t at = zip.find("PK\x01\x02"); at != std::string::npos && at + 46 <= zip.size();
         at = zip.find("PK\x01\x02", at + 1)) {
        const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(zip[at + i]); };
        // The length is little-endian: bytes 0A 01 give 10 | 256 = 266.
        const std::size_t nameLen = byte(28) | (byte(29) << 8);
        // compare stops at the end of the archive, so the separate length test also rejects a
        // matching name whose declared length runs past it.
        if (zip.compare(at + 46, nameLen, entry) != 0 || nameLen != entry.size()) continue;
        // Stores the low byte first: 0x00000102 becomes 02 01 00 00. The entry's local header
        // keeps its old size.
        for (int i = 0; i < 4; ++i) zip[at + 24 + i] = static_cast<char>(size >> (8 * i));
        return;
    }
    throw std::runtime_error("no central directory entry " + std::string(entry));
}

namespace {

// Owns both ends; -1 marks a closed one, so closing twice is harmless. O_CLOEXEC keeps these
// descriptors out of the executed program, while the copies dup2 makes on 0, 1 and 2 stay open.
struct Pipe {
    int fd[2] = {-1, -1};
    Pipe() {
        if (::pipe2(fd, O_CLOEXEC) != 0)
            throw std::runtime_error(std::string("pipe: ") + std::strerror(errno));
    }
    ~Pipe() {
        CloseRead();
        CloseWrite();
    }
    void CloseRead() {
        if (fd[0] >= 0) ::close(fd[0]);
        fd[0] = -1;
    }
    void CloseWrite() {
        if (fd[1] >= 0) ::close(fd[1]);
        fd[1] = -1;
    }
};

// options.env is applied last, so it wins over an inherited variable of the same name. Entries
// split at the first '=', so "A=b=c" is A with the value "b=c"; an entry without one is dropped.
std::vector<std::string> BuildEnv(const ProcessOptions& options) {
    std::map<std::string, std::string> vars;
    if (!options.clearEnv) {
        for (char** e = environ; e && *e; ++e) {
            std::string_view kv(*e);
            auto eq = kv.find('=');
            if (eq == std::string_view::npos) continue;
            vars[std::string(kv.substr(0, eq))] = std::string(kv.substr(eq + 1));
        }
    }
    for (const auto& [k, v] : options.env) vars[k] = v;
    std::vector<std::string> out;
    out.reserve(vars.size());
    for (const auto& [k, v] : vars) out.push_back(k + "=" + v);
    return out;
}

}  // namespace

ProcessResult RunProcess(const std::vector<std::string>& argv, const ProcessOptions& options) {
    if (argv.empty()) throw std::invalid_argument("RunProcess needs a program");
    // Everything the child needs is prepared before fork: after it only async-signal-safe calls.
    std::vector<std::string> envStrings = BuildEnv(options);
    std::vector<char*> cargv, cenv;
    // These arrays only point into argv and envStrings, which must stay unchanged until the exec.
    // Both end with the null pointer that execvpe requires.
    for (const auto& a : argv) cargv.push_back(const_cast<char*>(a.c_str()));
    cargv.push_back(nullptr);
    for (auto& e : envStrings) cenv.push_back(e.data());
    cenv.push_back(nullptr);
    const std::string wd = options.workingDir ? options.workingDir->string() : std::string();

    Pipe in, out, err, status;
    const pid_t pid = ::fork();
    if (pid < 0) throw std::runtime_error(std::string("fork: ") + std::strerror(errno));
    if (pid == 0) {
        ::setpgid(0, 0);
        ::dup2(in.fd[0], STDIN_FILENO);
        ::dup2(out.fd[1], STDOUT_FILENO);
        ::dup2(err.fd[1], STDERR_FILENO);
        if (!wd.empty() && ::chdir(wd.c_str()) != 0) {
            // errno is copied before write can change it. A working directory that cannot be
            // entered is thus reported like a failed exec.
            int e = errno;
            (void)!::write(status.fd[1], &e, sizeof e);
            ::_exit(127);
        }
        ::execvpe(cargv[0], cargv.data(), cenv.data());
        int e = errno;
        (void)!::write(status.fd[1], &e, sizeof e);
        ::_exit(127);
    }
    ::setpgid(pid, pid);  // also from the parent, so the group exists before any kill
    // The parent must drop its copies of the child's ends. An open output end would keep the loop
    // below from seeing end of file, and an open status end would block the next read forever.
    in.CloseRead();
    out.CloseWrite();
    err.CloseWrite();
    status.CloseWrite();

    // The status pipe closes on a successful exec (O_CLOEXEC) or carries the exec error.
    int execErr = 0;
    // Ends as 0 after a successful exec and as sizeof execErr after a failed one.
    ssize_t got;
    do {
        got = ::read(status.fd[0], &execErr, sizeof execErr);
    } while (got < 0 && errno == EINTR);

    ProcessResult result;
    std::size_t inDone = 0;
    // A child that exits without reading its input must not kill the test with SIGPIPE.
    if (!options.stdinData.empty()) ::signal(SIGPIPE, SIG_IGN);
    // With no input, the child sees end of file at once. Otherwise writes must not block: a parent
    // stuck on a full stdin pipe would stop reading while the child waits on a full stdout.
    if (options.stdinData.empty())
        in.CloseWrite();
    else
        ::fcntl(in.fd[1], F_SETFL, O_NONBLOCK);

    const auto deadline = std::chrono::steady_clock::now() + options.timeout;
    bool killed = false;
    // Runs until both output pipes reach end of file; unsent input alone does not keep it going.
    while (out.fd[0] >= 0 || err.fd[0] >= 0) {
        pollfd fds[3];
        int n = 0;
        int outIdx = -1, errIdx = -1, inIdx = -1;
        if (out.fd[0] >= 0) {
            outIdx = n;
            fds[n++] = {out.fd[0], POLLIN, 0};
        }
        if (err.fd[0] >= 0) {
            errIdx = n;
            fds[n++] = {err.fd[0], POLLIN, 0};
        }
        if (in.fd[1] >= 0) {
            inIdx = n;
            fds[n++] = {in.fd[1], POLLOUT, 0};
        }
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        // The cast drops fractions, so less than 1 ms left already counts as expired.
        if (left.count() <= 0) {
            ::kill(-pid, SIGKILL);
            killed = true;
            break;
        }
        // The cap of 1000 ms keeps the cast to int in range for any long time limit.
        const int rc = ::poll(fds, static_cast<nfds_t>(n),
                              static_cast<int>(std::min<long long>(left.count(), 1000)));
        if (rc < 0) {
            if (errno == EINTR) continue;
            break;
        }
        // Reads at most 8192 bytes per turn, so 20000 bytes take at least three. POLLHUP can
        // arrive with data still buffered, so the pipe closes only when read returns 0 or a real
        // error.
        auto drain = [](Pipe& p, short revents, std::string& into) {
            if (!(revents & (POLLIN | POLLHUP | POLLERR))) return;
            char buf[8192];
            const ssize_t r = ::read(p.fd[0], buf, sizeof buf);
            if (r > 0)
                into.append(buf, static_cast<std::size_t>(r));
            else if (r == 0 || (errno != EINTR && errno != EAGAIN))
                p.CloseRead();
        };
        if (outIdx >= 0) drain(out, fds[outIdx].revents, result.out);
        if (errIdx >= 0) drain(err, fds[errIdx].revents, result.err);
        if (inIdx >= 0 && (fds[inIdx].revents & (POLLOUT | POLLERR | POLLHUP))) {
            // A write may take only part of the data: after 4096 of 10000 bytes the next one
            // starts at offset 4096. An error such as EPIPE ends the feeding without failing the
            // run.
            const ssize_t w = ::write(in.fd[1], options.stdinData.data() + inDone,
                                      options.stdinData.size() - inDone);
            if (w > 0) inDone += static_cast<std::size_t>(w);
            if ((w < 0 && errno != EAGAIN && errno != EINTR) || inDone == options.stdinData.size())
                in.CloseWrite();
        }
    }
    in.CloseWrite();

    // The pipes can close before the child exits (it may close its stdout); wait out the rest
    // of the time limit for the exit itself.
    int wstatus = 0;
    for (;;) {
        // Before a kill this polls, with a 5 ms pause between tries, so that the deadline still
        // applies. After SIGKILL it can block until the child is reaped.
        const pid_t w = ::waitpid(pid, &wstatus, killed ? 0 : WNOHANG);
        if (w == pid) break;
        if (w < 0 && errno != EINTR) break;
        if (w == 0) {
            if (std::chrono::steady_clock::now() >= deadline) {
                ::kill(-pid, SIGKILL);
                killed = true;
                continue;
            }
            ::poll(nullptr, 0, 5);
        }
    }
    result.timedOut = killed;
    // A complete errno means the program never started, so wstatus is ignored. A program that
    // itself exits with 127 takes the path below and gets no added text.
    if (got == static_cast<ssize_t>(sizeof execErr)) {
        result.exitCode = 127;
        result.err += std::string("exec ") + argv[0] + ": " + std::strerror(execErr) + "\n";
        return result;
    }
    if (WIFEXITED(wstatus)) result.exitCode = WEXITSTATUS(wstatus);
    if (WIFSIGNALED(wstatus)) result.termSignal = WTERMSIG(wstatus);
    return result;
}

ProcessResult RunProcess(const std::vector<std::string>& argv,
                         const std::map<std::string, std::string>& env,
                         std::chrono::milliseconds timeout) {
    ProcessOptions o;
    o.env = env;
    o.timeout = timeout;
    return RunProcess(argv, o);
}

}  // namespace testsupport
