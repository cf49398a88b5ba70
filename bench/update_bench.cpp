// The update's package path side by side with the standard tools, in one run, on a 50 MiB
// package of incompressible data served by brakmor-devserver on loopback:
//
//   download   PackageJob::Download (20480-byte blocks, a 1 ms sleep after each, so capped at
//              about 20.48 MB/s) against `curl -s -o` of the same URL; with the job's CPU time
//              (getrusage of its thread and of the whole bench process) as a share of one core
//   md5        PackageJob::ReadZipBlock over the downloaded archive against `md5sum`
//   unpack     base::ExtractZipFile (the checked extraction the job runs into its staging
//              folder after verifying) against `unzip -o -q`, each into an empty directory
//
// Goals: download >= 90% of the cap, job CPU < 15% of a core, MD5 within 1.1x of md5sum,
// unpack within 1.5x of unzip. A plain timed driver (not Google Benchmark): every figure is a
// single long operation and the point is the ratio between rows of the same run. The tools and
// the job alternate which goes first, so neither always meets a colder cache.
//
//   update_bench [--runs N] [--mib M] [--devserver PATH] [--keep]
// Flags of Google Benchmark (--benchmark_*) are accepted and ignored, so scripts/bench.sh can
// run it with the others. Exit status 1 when something went wrong (not when a goal is missed).

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "base/files.h"
#include "base/md5.h"
#include "base/zip_extractor.h"
#include "base/zip_writer.h"
#include "engine/log.h"
#include "update/package_job.h"

// POSIX leaves this declaration to the program. Spawn passes it on so that children get the same
// environment as the bench.
extern char** environ;

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// An upper bound, since a sleep of 1 ms lasts at least that long and the transfer itself takes
// time too. Megabytes here are 1e6 bytes, as in all the printed rates.
constexpr double kCapBytesPerSecond = 20480.0 * 1000.0;  // one block per millisecond
constexpr const char* kPackageName = "bench_package.zip";

double Seconds(Clock::duration d) {
    return std::chrono::duration<double>(d).count();
}

// User plus system time used so far by the calling thread (RUSAGE_THREAD) or the whole process
// (RUSAGE_SELF). The value only grows, so callers subtract a reading taken before the work.
double CpuSeconds(int who) {
    rusage u{};
    getrusage(who, &u);
    return static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
           static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

// Being noreturn, it lets callers use a result straight after the check. std::exit does not unwind
// the stack, so destructors of local objects, DevServer among them, do not run on this path.
[[noreturn]] void Fail(const std::string& why) {
    std::fprintf(stderr, "update_bench: %s\n", why.c_str());
    std::exit(1);
}

// A child process with optional pipes to its standard input and from its standard output.
struct Child {
    pid_t pid = -1;
    int in = -1;   // write end of the child's stdin
    int out = -1;  // read end of the child's stdout
};

// Starts argv[0] with all three standard streams redirected, and returns at once without waiting.
// The caller has to reap the pid and close the pipe ends it asked for.
Child Spawn(const std::vector<std::string>& argv, bool pipeIn, bool pipeOut,
            const std::string& stdoutFile = "/dev/null") {
    int inPipe[2] = {-1, -1}, outPipe[2] = {-1, -1};
    // Close-on-exec keeps the original descriptors out of the child. If the child inherited the
    // write end of its own stdin, closing ours would never give it an end of file.
    if ((pipeIn && pipe2(inPipe, O_CLOEXEC) != 0) || (pipeOut && pipe2(outPipe, O_CLOEXEC) != 0))
        Fail(std::string("pipe: ") + std::strerror(errno));
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (pipeIn) {
        // The copy made by dup2 does not carry the close-on-exec flag, so descriptor 0 stays open
        // in the child while the original goes away.
        posix_spawn_file_actions_adddup2(&actions, inPipe[0], 0);
    } else {
        // A tool that tries to read gets an immediate end of file instead of waiting on the
        // terminal.
        posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    }
    if (pipeOut) {
        posix_spawn_file_actions_adddup2(&actions, outPipe[1], 1);
    } else {
        // Truncation matters because the same output file is written again in each run.
        posix_spawn_file_actions_addopen(&actions, 1, stdoutFile.c_str(),
                                         O_WRONLY | O_CREAT | O_TRUNC, 0644);
    }
    // Error text from the tools is dropped, so a failure shows only through the exit status.
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    std::vector<char*> args;
    // The pointers borrow from argv, which outlives the call. The cast is needed because the exec
    // family takes char* without const, and the array must end with a null pointer.
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    Child c;
    // The p variant searches PATH, so plain names such as "curl" work. The error comes back as the
    // return value, which is why rc and not errno goes to strerror below.
    const int rc = posix_spawnp(&c.pid, args[0], &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // The parent drops the child's ends. With our copy of the stdout write end open, reading would
    // never see an end of file after the child exits.
    if (pipeIn) ::close(inPipe[0]);
    if (pipeOut) ::close(outPipe[1]);
    if (rc != 0) Fail("cannot start " + argv[0] + ": " + std::strerror(rc));
    c.in = inPipe[1];
    c.out = outPipe[0];
    return c;
}

struct ToolRun {
    double wall = 0;
    double cpu = 0;
    int status = -1;
};

// Runs a command to its end; wall time from spawn to exit, CPU time of the child.
ToolRun RunTool(const std::vector<std::string>& argv, const std::string& stdoutFile = "/dev/null") {
    // The clock starts before the spawn, so the cost of starting the process counts against the
    // tool.
    const auto start = Clock::now();
    Child c = Spawn(argv, false, false, stdoutFile);
    int status = 0;
    rusage u{};
    // wait4 reports the usage of this one child, while RUSAGE_CHILDREN would add up every child
    // reaped so far.
    if (wait4(c.pid, &status, 0, &u) < 0) Fail("wait4: " + std::string(std::strerror(errno)));
    ToolRun r;
    r.wall = Seconds(Clock::now() - start);
    r.cpu = static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
            static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
    // Follows the shell's convention for signals: a tool killed by signal 9 reads as 137, so a
    // crash cannot pass for status 0.
    r.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return r;
}

void ExpectOk(const ToolRun& r, const std::string& what) {
    if (r.status != 0) Fail(what + " exited with status " + std::to_string(r.status));
}

// brakmor-devserver serving `content`; stopped (stdin closed, then SIGTERM) when destroyed.
class DevServer {
  public:
    // Blocks until the server prints "ready", so a constructed DevServer can take requests. Its
    // stdin pipe stays open for the lifetime of the object, because --exit-on-eof ties the server
    // to it.
    DevServer(const fs::path& binary, const fs::path& content) {
        child_ =
            Spawn({binary.string(), "--content", content.string(), "--exit-on-eof"}, true, true);
        std::string line;
        char ch;
        // One byte at a time, split into lines by hand. The loop also ends on end of file or a
        // read error, so a server that dies early does not hang the bench.
        while (::read(child_.out, &ch, 1) == 1) {
            if (ch != '\n') {
                line += ch;
                continue;
            }
            // The prefix is nine characters long, and the rest of the line is the address.
            if (line.rfind("packages ", 0) == 0) packages_ = line.substr(9);
            if (line == "ready") break;
            line.clear();
        }
        if (packages_.empty()) Fail("the devserver did not announce its package address");
    }
    ~DevServer() {
        ::close(child_.in);
        ::kill(child_.pid, SIGTERM);
        // The wait reaps the child so that no zombie remains. The read end of its stdout is closed
        // only afterwards, so the server's last writes still have a reader.
        int status = 0;
        ::waitpid(child_.pid, &status, 0);
        ::close(child_.out);
    }
    // Callers append the package name directly, so the announced address has to end with a slash.
    const std::string& PackagesUrl() const { return packages_; }

  private:
    Child child_;
    std::string packages_;
};

// The package: `mib` entries of 1 MiB of noise, Deflate as the pack tool writes them, in ten
// folders.
void BuildPackage(const fs::path& path, int mib) {
    auto zip = base::ZipWriter::Create(path);
    if (!zip) Fail(zip.Error());
    // The fixed seed gives the entries the same contents every time the bench runs. It must not be
    // zero, because the xorshift steps below would then produce only zeros.
    std::uint64_t seed = 0x9e3779b97f4a7c15ull;
    base::Bytes data(1u << 20);
    for (int i = 0; i < mib; ++i) {
        // The buffer is 1 MiB, a multiple of 8, so the last 8-byte copy ends exactly at its end.
        for (std::size_t k = 0; k < data.size(); k += 8) {
            // The state carries on from one entry to the next, so the entries differ and Deflate
            // finds next to nothing to compress.
            seed ^= seed << 13;
            seed ^= seed >> 7;
            seed ^= seed << 17;
            std::memcpy(data.data() + k, &seed, 8);
        }
        // Entry 23 becomes res/bundles3/asset23.bin.
        const std::string name =
            "res/bundles" + std::to_string(i % 10) + "/asset" + std::to_string(i) + ".bin";
        if (auto s = zip->AddBytes(name, data, base::ZipCompression::Deflate); !s.IsOk())
            Fail(s.Error());
    }
    // A zip ends with its central directory, so the archive is complete only once Close has
    // succeeded.
    if (auto s = zip->Close(); !s.IsOk()) Fail(s.Error());
}

struct TreeSum {
    std::uint64_t files = 0;
    std::uint64_t bytes = 0;
    bool operator==(const TreeSum&) const = default;
};

TreeSum Sum(const fs::path& dir) {
    TreeSum t;
    for (const auto& e : fs::recursive_directory_iterator(dir)) {
        if (!e.is_regular_file()) continue;
        ++t.files;
        t.bytes += e.file_size();
    }
    return t;
}

void Fresh(const fs::path& dir) {
    fs::remove_all(dir);
    fs::create_directories(dir);
}

// One run's results, all in seconds. The CPU fields are seconds as well and become shares only
// when divided by jobDownload.
struct Figures {
    double jobDownload = 0, jobThreadCpu = 0, jobProcessCpu = 0;
    double curlDownload = 0;
    double jobMd5 = 0, toolMd5 = 0;
    double jobUnpack = 0, toolUnpack = 0;
};

// Takes a copy because it sorts. An even count averages the middle two: {1, 2, 3, 10} gives 2.5.
// The vector must not be empty, which Parse guarantees by forcing at least one run.
double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    const std::size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

class Bench {
  public:
    Bench(fs::path work, std::string url, fs::path archive, std::int64_t size)
        : work_(std::move(work)), url_(std::move(url)), source_(std::move(archive)), size_(size) {
        // The job's hash lines are the way to read its digest from outside.
        engine::Log::SetConsoleLevel(engine::LogLevel::Warning);
        // The listener captures this and keeps the latest digest in lastHash_, where JobMd5 picks
        // it up.
        logId_ = engine::Log::AddListener([this](const std::string& m, const std::string&,
                                                 engine::LogType) {
            const std::string_view prefix = "MD5 of the archive on disk: ";
            if (m.rfind(prefix, 0) != 0) return;
            const std::string hex = m.substr(prefix.size());
            // Only 32 lowercase hex digits count as a digest. Other text behind the same prefix
            // leaves lastHash_ as it was.
            if (hex.size() == 32 && hex.find_first_not_of("0123456789abcdef") == std::string::npos)
                lastHash_ = hex;
        });
        // Reads source_ and not archive, since the parameter has already been moved from. The
        // digest of the served package is the reference for both MD5 measurements.
        auto digest = base::Md5::ComputeFile(source_);
        if (!digest) Fail(digest.Error());
        expectedMd5_ = base::Md5::HexLower(digest.Value());
    }
    // Without this, a later log message would call into a destroyed Bench.
    ~Bench() { engine::Log::RemoveListener(logId_); }

    // Runs download, MD5 and unpack in that order, because the last two work on the archive the
    // job has just downloaded. The flag decides only who goes first within each pair.
    Figures Run(bool jobFirst) {
        Figures f;
        const fs::path data = work_ / "data";
        const fs::path curlFile = work_ / "curl.zip";
        auto job = [&] { JobDownload(data, f); };
        auto curl = [&] {
            // A file left by the previous run could otherwise satisfy the size check. On the first
            // run there is nothing to remove, and that is no error.
            fs::remove(curlFile);
            const ToolRun r = RunTool({"curl", "-s", "-o", curlFile.string(), url_});
            ExpectOk(r, "curl");
            // Without -f curl exits with 0 even when the server answers with an error page, so the
            // size is checked too.
            if (static_cast<std::int64_t>(fs::file_size(curlFile)) != size_)
                Fail("curl fetched a file of another size");
            f.curlDownload = r.wall;
        };
        Ordered(jobFirst, job, curl);

        const fs::path archive = data / kPackageName;
        auto jobMd5 = [&] { JobMd5(archive, f); };
        auto toolMd5 = [&] {
            const fs::path out = work_ / "md5sum.txt";
            const ToolRun r = RunTool({"md5sum", archive.string()}, out.string());
            ExpectOk(r, "md5sum");
            auto text = base::ReadAllText(out);
            // md5sum prints the digest first, so its first 32 characters are compared and the file
            // name after it is ignored.
            if (!text || text.Value().substr(0, 32) != expectedMd5_) Fail("md5sum disagrees");
            f.toolMd5 = r.wall;
        };
        Ordered(jobFirst, jobMd5, toolMd5);

        const fs::path jobOut = work_ / "unpack-job", toolOut = work_ / "unpack-unzip";
        // Both folders are emptied before either timing starts, so deleting the previous run's
        // files is charged to neither side.
        Fresh(jobOut);
        Fresh(toolOut);
        auto jobUnpack = [&] {
            std::size_t reports = 0;
            const auto start = Clock::now();
            base::ZipExtractOptions options;
            // Counting the reports shows that progress was really signalled. An unpack without a
            // single report fails the run below.
            options.progress = [&](double) { ++reports; };
            const bool ok = base::ExtractZipFile(archive, jobOut, options).IsOk();
            f.jobUnpack = Seconds(Clock::now() - start);
            if (!ok || reports == 0) Fail("the job's unpack failed");
        };
        auto toolUnpack = [&] {
            // With -o unzip overwrites without asking, so it cannot stop at a prompt.
            const ToolRun r =
                RunTool({"unzip", "-o", "-q", archive.string(), "-d", toolOut.string()});
            ExpectOk(r, "unzip");
            f.toolUnpack = r.wall;
        };
        Ordered(jobFirst, jobUnpack, toolUnpack);
        // Compares the number of files and their total size. Two empty trees would be equal as
        // well, hence the separate test for zero files.
        if (!(Sum(jobOut) == Sum(toolOut)) || Sum(jobOut).files == 0)
            Fail("the job's unpack and unzip wrote different trees");
        return f;
    }

  private:
    static void Ordered(bool jobFirst, const std::function<void()>& job,
                        const std::function<void()>& tool) {
        if (jobFirst) {
            job();
            tool();
        } else {
            tool();
            job();
        }
    }

    void JobDownload(const fs::path& data, Figures& f) {
        // The data folder is emptied so that no archive from an earlier run is there when the job
        // starts.
        Fresh(data);
        shell::PackageJob::Config config;
        config.dataDir = data;
        // The job takes the folder and the file name separately, so the URL is cut before its last
        // slash and the name goes to Download.
        config.downLoadUrl = url_.substr(0, url_.rfind('/'));
        // An atomic keeps the count right whichever thread calls send.
        std::atomic<std::int64_t> messages{0};
        config.send = [&messages](int, std::vector<shell::ScriptValue>) { ++messages; };
        shell::PackageJob job(std::move(config));
        // These are static members shared by all jobs, so they are set again before each download
        // and running is cleared after it.
        shell::PackageJob::running = true;
        shell::PackageJob::pauseDownload = false;
        shell::PackageJob::curDownLoadSize = size_;
        std::unique_ptr<std::fstream> file;
        // Download runs on this thread, so the first figure covers the job's own loop. The second
        // adds any other threads of the bench, but not the devserver, which is a separate process.
        const double threadCpu = CpuSeconds(RUSAGE_THREAD);
        const double processCpu = CpuSeconds(RUSAGE_SELF);
        const auto start = Clock::now();
        const shell::DownloadResult result = job.Download(kPackageName, file, size_);
        f.jobDownload = Seconds(Clock::now() - start);
        f.jobThreadCpu = CpuSeconds(RUSAGE_THREAD) - threadCpu;
        f.jobProcessCpu = CpuSeconds(RUSAGE_SELF) - processCpu;
        shell::PackageJob::running = false;
        if (result != shell::DownloadResult::Success || !file) Fail("the job's download failed");
        // The integer division drops a partial last block. With 20480-byte blocks, 52,500,000
        // bytes make 2563 full blocks, so at least 2563 messages are expected.
        if (messages.load() < size_ / static_cast<std::int64_t>(shell::PackageJob::kBufferSize))
            Fail("the job sent fewer progress messages than blocks");
    }

    void JobMd5(const fs::path& archive, Figures& f) {
        shell::PackageJob job(shell::PackageJob::Config{});
        std::fstream file(archive, std::ios::in | std::ios::out | std::ios::binary);
        if (!file) Fail("cannot open the downloaded archive");
        // Cleared so that the digest of an earlier run cannot pass the check below. That check
        // relies on the job having logged its hash by the time ReadZipBlock returns.
        lastHash_.clear();
        const auto start = Clock::now();
        job.ReadZipBlock(file, true);
        f.jobMd5 = Seconds(Clock::now() - start);
        if (lastHash_ != expectedMd5_ || job.md5ReadSize() != size_)
            Fail("the job's MD5 differs from the package's");
    }

    fs::path work_;
    std::string url_;
    fs::path source_;
    std::int64_t size_;
    std::string expectedMd5_;
    std::string lastHash_;
    engine::Log::ListenerId logId_ = 0;
};

struct Options {
    int runs = 3;
    int mib = 50;
    fs::path devserver;
    bool keep = false;
};

Options Parse(int argc, char** argv) {
    Options o;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        // Steps i past the value, so the loop does not take it for the next option.
        auto value = [&]() -> std::string {
            if (i + 1 >= argc) Fail(a + " needs a value");
            return argv[++i];
        };
        if (a == "--runs") {
            // atoi gives 0 for text that is not a number, so "abc", 0 and negative values all
            // become 1. Median depends on there being at least one run.
            o.runs = std::max(1, std::atoi(value().c_str()));
        } else if (a == "--mib") {
            o.mib = std::max(1, std::atoi(value().c_str()));
        } else if (a == "--devserver") {
            o.devserver = value();
        } else if (a == "--keep") {
            o.keep = true;
        } else if (a.rfind("--benchmark_", 0) == 0) {
            // Google Benchmark's flags, passed by scripts/bench.sh to every bench.
        } else {
            Fail("unknown option " + a + " (use --runs N, --mib M, --devserver PATH, --keep)");
        }
    }
    // Without --devserver, the folder of the running executable is tried first, then the build
    // folder compiled in as BRAKMOR_BINARY_DIR.
    if (o.devserver.empty()) {
        std::error_code ec;
        const fs::path self = fs::read_symlink("/proc/self/exe", ec);
        o.devserver = self.parent_path() / "brakmor-devserver";
        // When the link cannot be read, self is empty and the path would be relative to the
        // current directory, so ec alone is enough to reject it.
        if (ec || !fs::exists(o.devserver))
            o.devserver = fs::path(BRAKMOR_BINARY_DIR) / "bin" / "brakmor-devserver";
    }
    if (!fs::exists(o.devserver))
        Fail("no devserver at " + o.devserver.string() + " (--devserver)");
    return o;
}

const char* Goal(bool met) {
    return met ? "met" : "MISSED";
}

}  // namespace

int main(int argc, char** argv) {
    const Options opt = Parse(argc, argv);
    // Checked before the package is built, so a missing tool shows up at once. "command" is built
    // into the shell, which is why it runs through sh.
    for (const char* tool : {"curl", "unzip", "md5sum"}) {
        if (RunTool({"sh", "-c", std::string("command -v ") + tool}).status != 0)
            Fail(std::string(tool) + " is not installed (scripts/install-deps.sh)");
    }
    std::string tmpl = (fs::temp_directory_path() / "brakmor-update-bench-XXXXXX").string();
    // mkdtemp replaces the X characters in place, so the string has to be writable and work is
    // taken from it only after the call.
    if (::mkdtemp(tmpl.data()) == nullptr) Fail("mkdtemp: " + std::string(std::strerror(errno)));
    const fs::path work = tmpl;
    const fs::path content = work / "content";
    fs::create_directories(content);
    const fs::path package = content / kPackageName;

    const auto buildStart = Clock::now();
    BuildPackage(package, opt.mib);
    const auto size = static_cast<std::int64_t>(fs::file_size(package));
    std::printf(
        "package: %d MiB of noise in %d Deflate entries, archive %lld bytes (built in %.1f s)\n",
        opt.mib, opt.mib, static_cast<long long>(size), Seconds(Clock::now() - buildStart));

    std::vector<Figures> runs;
    {
        // The block ends the server before the work folder it serves from is deleted. Bench is
        // destroyed first, and runs lives outside so the figures survive.
        DevServer server(opt.devserver, content);
        const std::string url = server.PackagesUrl() + kPackageName;
        std::printf("served at %s\n\n", url.c_str());
        Bench bench(work, url, package, size);
        std::printf("%-4s %10s %8s %8s %10s | %8s %8s | %8s %8s\n", "run", "job MB/s", "thr CPU",
                    "proc CPU", "curl MB/s", "md5 job", "md5sum", "unp job", "unzip");
        for (int r = 0; r < opt.runs; ++r) {
            // The job goes first in runs 1, 3, 5 and so on, so with the default of three runs it
            // leads twice.
            const Figures f = bench.Run(r % 2 == 0);
            runs.push_back(f);
            std::printf("%-4d %10.2f %7.1f%% %7.1f%% %10.1f | %7.3fs %7.3fs | %7.3fs %7.3fs\n",
                        r + 1, size / f.jobDownload / 1e6, 100 * f.jobThreadCpu / f.jobDownload,
                        100 * f.jobProcessCpu / f.jobDownload, size / f.curlDownload / 1e6,
                        f.jobMd5, f.toolMd5, f.jobUnpack, f.toolUnpack);
            // Shows each row as soon as it is measured, even when the output goes to a pipe and is
            // buffered.
            std::fflush(stdout);
        }
    }
    if (!opt.keep) fs::remove_all(work);

    // Takes a pointer to a member, so one lambda serves all the fields of Figures.
    auto median = [&](double Figures::*field) {
        std::vector<double> v;
        for (const Figures& f : runs) v.push_back(f.*field);
        return Median(v);
    };
    const double jobRate = size / median(&Figures::jobDownload);
    const double curlRate = size / median(&Figures::curlDownload);
    std::vector<double> cpuShare, md5Ratio, unpackRatio;
    // Ratios are formed within a run and only then reduced to a median, which keeps together
    // measurements made under the same conditions. Job times 0.10, 0.20, 0.12 against 0.10, 0.10,
    // 0.12 give ratios 1, 2, 1 and a median of 1, while dividing the medians would give 1.2.
    for (const Figures& f : runs) {
        cpuShare.push_back(f.jobProcessCpu / f.jobDownload);
        md5Ratio.push_back(f.jobMd5 / f.toolMd5);
        unpackRatio.push_back(f.jobUnpack / f.toolUnpack);
    }
    const double cpu = Median(cpuShare), md5 = Median(md5Ratio), unpack = Median(unpackRatio);
    // At the goal of 90% the job reaches 18.432 of the 20.48 MB/s.
    const double capShare = jobRate / kCapBytesPerSecond;

    std::printf("\nmedians of %d runs (cap: 20480 bytes per 1 ms sleep = %.2f MB/s)\n", opt.runs,
                kCapBytesPerSecond / 1e6);
    std::printf(
        "  download  job %.2f MB/s = %.1f%% of the cap, curl %.1f MB/s (job/curl %.3f)"
        "   goal >= 90%% of the cap: %s\n",
        jobRate / 1e6, 100 * capShare, curlRate / 1e6, jobRate / curlRate, Goal(capShare >= 0.9));
    // The process share is the median of the per-run shares and decides the goal. The thread share
    // is a quotient of two medians, shown for comparison only.
    std::printf(
        "  job CPU   %.1f%% of one core (process), %.1f%% (job thread)"
        "   goal < 15%%: %s\n",
        100 * cpu, 100 * median(&Figures::jobThreadCpu) / median(&Figures::jobDownload),
        Goal(cpu < 0.15));
    std::printf("  md5       job %.3f s, md5sum %.3f s, ratio %.2fx   goal <= 1.1x: %s\n",
                median(&Figures::jobMd5), median(&Figures::toolMd5), md5, Goal(md5 <= 1.1));
    std::printf("  unpack    job %.3f s, unzip %.3f s, ratio %.2fx   goal <= 1.5x: %s\n",
                median(&Figures::jobUnpack), median(&Figures::toolUnpack), unpack,
                Goal(unpack <= 1.5));
    return 0;
}
