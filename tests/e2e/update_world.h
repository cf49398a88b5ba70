#pragma once
// What the whole-program update tests share: a development server with a content directory,
// installed packages and update packages built with brakmor-pack against that server's
// addresses, a home directory, and runs of brakmor on them (waited for, or left running while
// the test steers the server) whose output, device journal, settings store and files the
// tests read.
//
// Every package carries a "config.lua" that the loading screen runs before the check; it
// prints each update message as a line "UPDMSG <e> <param|param...>" so a test sees the messages
// in the order the scripts received them. "Main.lua" prints "UPDTEST main v<N>" (N: the
// resource version the package was built with) and quits.

#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "base/json.h"
#include "engine/settings.h"
#include "net/net_test_util.h"
#include "support/test_support.h"

namespace updtest {

namespace fs = std::filesystem;

inline const std::string kBrakmor = std::string(BRAKMOR_BINARY_DIR) + "/bin/brakmor";
inline const std::string kPack = std::string(BRAKMOR_BINARY_DIR) + "/bin/brakmor-pack";

// Built-in English texts of the loading screen (the test packages bring no language scripts
// unless a test adds them).
inline constexpr const char* kCheckVersionFail =
    "Please check your network and try again later.[status:100]";
inline constexpr const char* kDownloadError = "Download failed, please try again.";
inline constexpr const char* kUseMobileData =
    "Currently WIFI is not available, continue to download may incur fee from carrier.";
inline constexpr const char* kForceUpdate =
    "Your client is out of date, please upgrade to the latest version.";

inline constexpr const char* kStoragePermission = "android.permission.WRITE_EXTERNAL_STORAGE";

// The update message numbers as the scripts see them.
enum Msg : int {
    CheckVersion = 1,
    CheckVersionFailed = 2,
    Download = 3,
    DownloadSucc = 4,
    DownloadUseMobileData = 5,
    DownloadUseWifi = 6,
    DownloadFailed = 7,
    ZipError = 8,
    Unzip = 9,
    UnzipFailed = 10,
    Finish = 11,
    UpdateClient = 12,
};

// Deterministic bytes that do not compress, so a package's size is about what it carries.
inline std::string NoiseBytes(std::size_t n, unsigned seed) {
    std::string s(n, '\0');
    std::uint32_t x = seed * 2654435761u + 1u;
    for (char& c : s) {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        c = static_cast<char>(x);
    }
    return s;
}

inline std::size_t Count(std::string_view text, std::string_view what) {
    std::size_t n = 0;
    for (std::size_t at = text.find(what); at != std::string_view::npos;
         at = text.find(what, at + what.size()))
        ++n;
    return n;
}

inline bool Contains(std::string_view text, std::string_view what) {
    return text.find(what) != std::string_view::npos;
}

// One update message as config.lua printed it.
struct UpdMsg {
    int e = 0;
    std::vector<std::string> param;
};

struct Outcome {
    testsupport::ProcessResult process;
    std::vector<UpdMsg> messages;
    std::vector<base::Json> journal;

    const std::string& out() const { return process.out; }
    const std::string& err() const { return process.err; }
    // Everything the run printed, for failure messages.
    std::string All() const { return process.out + "\n--- stderr ---\n" + process.err; }

    // The message numbers in order, with runs of the same number folded into one (progress
    // messages and the per-frame hold message repeat).
    std::vector<int> Sequence() const {
        std::vector<int> seq;
        for (const UpdMsg& m : messages)
            if (seq.empty() || seq.back() != m.e) seq.push_back(m.e);
        return seq;
    }
    // The number of the last message; 0 when there was none.
    int LastMessage() const { return messages.empty() ? 0 : messages.back().e; }
    std::size_t CountOf(int e) const {
        std::size_t n = 0;
        for (const UpdMsg& m : messages) n += m.e == e;
        return n;
    }
    const UpdMsg* First(int e) const {
        for (const UpdMsg& m : messages)
            if (m.e == e) return &m;
        return nullptr;
    }
    const UpdMsg* Last(int e) const {
        const UpdMsg* found = nullptr;
        for (const UpdMsg& m : messages)
            if (m.e == e) found = &m;
        return found;
    }
    // The parameters of the first or last message `e`; a lone "<none>" when there was none.
    std::vector<std::string> FirstParam(int e) const {
        const UpdMsg* m = First(e);
        return m ? m->param : std::vector<std::string>{"<none>"};
    }
    std::vector<std::string> LastParam(int e) const {
        const UpdMsg* m = Last(e);
        return m ? m->param : std::vector<std::string>{"<none>"};
    }
    // Journal entries of a kind and class (and method, when given).
    std::vector<base::Json> Entries(std::string_view kind, std::string_view className,
                                    std::string_view method = {}) const {
        std::vector<base::Json> out;
        for (const base::Json& e : journal) {
            if (e.value("kind", "") != kind || e.value("class", "") != className) continue;
            if (!method.empty() && e.value("method", "") != method) continue;
            out.push_back(e);
        }
        return out;
    }
    // The texts of the confirm dialogs the terminal mirror put up ("[title] text" lines on
    // standard error), in order.
    std::vector<std::string> DialogTexts() const {
        std::vector<std::string> out;
        std::size_t pos = 0;
        const std::string& err = process.err;
        while (pos < err.size()) {
            std::size_t nl = err.find('\n', pos);
            if (nl == std::string::npos) nl = err.size();
            const std::string_view line(err.data() + pos, nl - pos);
            pos = nl + 1;
            if (line.empty() || line.front() != '[') continue;
            const std::size_t close = line.find("] ");
            if (close == std::string_view::npos) continue;
            const std::string_view tag = line.substr(1, close - 1);
            // Log levels, the mirror's own notes and the terminal prompt's choices are no dialogs.
            if (tag == "I" || tag == "W" || tag == "E" || tag == "X" || tag == "A" ||
                tag == "answer" || tag == "Enter" ||
                tag.find_first_not_of("0123456789") == std::string_view::npos)
                continue;
            out.emplace_back(line.substr(close + 2));
        }
        return out;
    }
    // The answers the mirror pressed ("[answer] <button caption>" lines).
    std::size_t AnswersPressed() const { return Count(process.err, "\n[answer] "); }
    // The messages (third argument) of the native dialogs shown, in order.
    std::vector<std::string> NativeDialogTexts() const {
        std::vector<std::string> out;
        for (const base::Json& e : journal) {
            if (e.value("kind", "") != "dialog" || e.value("method", "") != "Show") continue;
            const base::Json& args = e["args"];
            if (args.is_array() && args.size() >= 3 && args[2].is_string())
                out.push_back(args[2].get<std::string>());
        }
        return out;
    }
    bool Quit() const { return !Entries("app", "Application", "Quit").empty(); }
    bool RanMain(int version) const {
        return Contains(process.out, "UPDTEST main v" + std::to_string(version) + "\n");
    }
};

inline std::vector<UpdMsg> ParseMessages(const std::string& out) {
    std::vector<UpdMsg> msgs;
    std::size_t pos = 0;
    while (pos < out.size()) {
        std::size_t nl = out.find('\n', pos);
        if (nl == std::string::npos) nl = out.size();
        std::string_view line(out.data() + pos, nl - pos);
        pos = nl + 1;
        const std::size_t at = line.find("UPDMSG ");
        if (at == std::string_view::npos) continue;
        line.remove_prefix(at + 7);
        UpdMsg m;
        const std::size_t sp = line.find(' ');
        try {
            m.e = std::stoi(std::string(line.substr(0, sp)));
        } catch (...) {
            continue;
        }
        if (sp != std::string_view::npos) {
            std::string_view rest = line.substr(sp + 1);
            while (!rest.empty()) {
                const std::size_t bar = rest.find('|');
                m.param.emplace_back(rest.substr(0, bar));
                if (bar == std::string_view::npos) break;
                rest.remove_prefix(bar + 1);
            }
        }
        msgs.push_back(std::move(m));
    }
    return msgs;
}

inline std::vector<base::Json> ReadJournal(const fs::path& file) {
    std::vector<base::Json> out;
    std::error_code ec;
    if (!fs::exists(file, ec)) return out;
    const std::string text = testsupport::ReadFile(file);
    std::size_t pos = 0;
    while (pos < text.size()) {
        std::size_t nl = text.find('\n', pos);
        if (nl == std::string::npos) nl = text.size();
        auto parsed = base::ParseJson(std::string_view(text).substr(pos, nl - pos));
        if (parsed) out.push_back(std::move(parsed.value));
        pos = nl + 1;
    }
    return out;
}

// A child process whose standard output and error go to files, left running while the test
// does other things. Killed (with its process group) when it is dropped unwaited.
class Child {
  public:
    // With `terminalStdin` the child reads a terminal of the test's (a pseudo-terminal without
    // echo), so it asks its questions there and the test answers with Type().
    Child(std::vector<std::string> argv, const fs::path& outFile, const fs::path& errFile,
          bool terminalStdin = false)
        : outFile_(outFile), errFile_(errFile) {
        std::string slave;
        if (terminalStdin) {
            master_ = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
            if (master_ < 0 || ::grantpt(master_) != 0 || ::unlockpt(master_) != 0 ||
                !::ptsname(master_))
                throw std::runtime_error("no pseudo-terminal");
            slave = ::ptsname(master_);
        }
        std::vector<char*> args;
        for (auto& a : argv) args.push_back(a.data());
        args.push_back(nullptr);
        pid_ = ::fork();
        if (pid_ < 0) throw std::runtime_error("fork failed");
        if (pid_ == 0) {
            ::setpgid(0, 0);
            ::prctl(PR_SET_PDEATHSIG, SIGKILL);
            const int in = slave.empty() ? ::open("/dev/null", O_RDONLY)
                                         : ::open(slave.c_str(), O_RDWR | O_NOCTTY);
            if (in >= 0 && !slave.empty()) {
                termios t{};
                if (::tcgetattr(in, &t) == 0) {
                    t.c_lflag &= ~static_cast<tcflag_t>(ECHO);
                    ::tcsetattr(in, TCSANOW, &t);
                }
            }
            const int out = ::open(outFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            const int err = ::open(errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            if (in < 0 || out < 0 || err < 0) ::_exit(126);
            ::dup2(in, STDIN_FILENO);
            ::dup2(out, STDOUT_FILENO);
            ::dup2(err, STDERR_FILENO);
            ::execv(args[0], args.data());
            ::_exit(127);
        }
        ::setpgid(pid_, pid_);
    }
    ~Child() {
        if (pid_ > 0) {
            Kill();
            int status = 0;
            ::waitpid(pid_, &status, 0);
        }
        if (master_ >= 0) ::close(master_);
    }
    // Types `text` on the child's terminal.
    void Type(std::string_view text) {
        if (master_ < 0) throw std::runtime_error("the child has no terminal");
        while (!text.empty()) {
            const ssize_t n = ::write(master_, text.data(), text.size());
            if (n <= 0) throw std::runtime_error("cannot type on the child's terminal");
            text.remove_prefix(static_cast<std::size_t>(n));
        }
    }
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;

    bool Running() {
        if (pid_ <= 0) return false;
        int status = 0;
        const pid_t r = ::waitpid(pid_, &status, WNOHANG);
        if (r == pid_) {
            Finish(status);
            return false;
        }
        return true;
    }
    void Kill() { Signal(SIGKILL); }
    // Sends `sig` to the child alone (SIGTERM: the clean quit of Ctrl-C).
    void Signal(int sig) {
        if (pid_ > 0) ::kill(sig == SIGKILL ? -pid_ : pid_, sig);
    }
    // Waits for the exit (killing the child once `limit` has passed) and collects its output.
    testsupport::ProcessResult Wait(std::chrono::milliseconds limit) {
        const auto end = std::chrono::steady_clock::now() + limit;
        while (Running()) {
            if (std::chrono::steady_clock::now() > end) {
                result_.timedOut = true;
                Kill();
                int status = 0;
                ::waitpid(pid_, &status, 0);
                Finish(status);
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        result_.out = ReadIfThere(outFile_);
        result_.err = ReadIfThere(errFile_);
        return result_;
    }
    std::string ErrSoFar() const { return ReadIfThere(errFile_); }
    std::string OutSoFar() const { return ReadIfThere(outFile_); }

  private:
    static std::string ReadIfThere(const fs::path& f) {
        std::error_code ec;
        return fs::exists(f, ec) ? testsupport::ReadFile(f) : std::string();
    }
    void Finish(int status) {
        if (WIFEXITED(status)) result_.exitCode = WEXITSTATUS(status);
        if (WIFSIGNALED(status)) result_.termSignal = WTERMSIG(status);
        pid_ = -1;
    }

    fs::path outFile_, errFile_;
    pid_t pid_ = -1;
    int master_ = -1;
    testsupport::ProcessResult result_;
};

// Polls `done` every few milliseconds up to `limit`. The limit only keeps a broken test from
// hanging; it is never what a test asserts on.
inline bool WaitUntil(const std::function<bool()>& done,
                      std::chrono::milliseconds limit = std::chrono::seconds(60)) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!done()) {
        if (std::chrono::steady_clock::now() > end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

// Options of one installed or update package build.
struct PackageSpec {
    int version = 1;
    // Incompressible bytes carried as res/filler.bin, so an update package has a known bulk.
    std::size_t fillerBytes = 0;
    unsigned fillerSeed = 1;
    // Extra scripts (path below lua/ → code), e.g. "Model/Language/StrConstants.lua".
    std::map<std::string, std::string> scripts;
    // Overrides the central gateway address of config/shell.json.
    std::string centerHost;
};

// A dev server with its content directory, a scratch directory for packages and a home.
class UpdateWorld {
  public:
    explicit UpdateWorld(std::vector<std::string> serverArgs = {})
        : dir_("brakmor-upd"), server_(ServerArgs(dir_, std::move(serverArgs))) {
        WriteUpdateJson(1, base::Json::array());
        testsupport::MarkTestDevice(Home());
    }

    const fs::path& Dir() const { return dir_.Path(); }
    fs::path Content() const { return dir_ / "content"; }
    fs::path Home() const { return dir_ / "home"; }
    fs::path Files() const { return Home() / "files"; }
    // The resource folder below the persistent data directory.
    fs::path Data() const { return Files() / "data"; }
    fs::path JournalFile() const { return dir_ / "journal.jsonl"; }
    nettest::DevServer& Server() { return server_; }

    std::string UpdateQueryUrl() const { return server_.Service("update"); }
    std::string PackagesUrl() const { return server_.Service("packages"); }
    std::string Gateway() const { return server_.Gateway(); }

    // Builds an installed package from a generated source tree; returns its directory.
    fs::path Build(const PackageSpec& spec, const std::string& name) {
        const fs::path src = dir_ / ("src-" + name);
        const fs::path out = dir_ / ("pkg-" + name);
        base::Json shell = base::Json::object();
        shell["markerFileName"] = testsupport::kTestDeviceMarker;
        shell["endpointHosts"] = {
            {"center", spec.centerHost.empty() ? Gateway() : spec.centerHost}};
        base::Json urls = base::Json::object();
        urls["downLoadServerUrl"] = UpdateQueryUrl();
        urls["downLoadUrl"] = "http://127.0.0.1:1/not-replaced/";
        testsupport::WriteFile(src / "version.txt", std::to_string(spec.version) + "\n");
        testsupport::WriteFile(src / "config" / "shell.json", base::DumpJson(shell));
        testsupport::WriteFile(src / "data" / "res" / "internal" / "config" / "configurl.txt",
                               base::DumpJson(urls));
        testsupport::WriteFile(src / "resources" / "scenes" / "login.json",
                               R"({"objects": [{"name": "LoginRoot"}]})");
        testsupport::WriteFile(src / "lua" / "Main.lua", "function Main() print('UPDTEST main v" +
                                                             std::to_string(spec.version) +
                                                             "') Application.Quit() end\n");
        testsupport::WriteFile(src / "lua" / "config.lua", kConfigLua);
        if (spec.fillerBytes > 0)
            testsupport::WriteFile(src / "data" / "res" / "filler.bin",
                                   NoiseBytes(spec.fillerBytes, spec.fillerSeed));
        for (const auto& [path, code] : spec.scripts)
            testsupport::WriteFile(src / "lua" / path, code);
        auto r = testsupport::RunProcess({kPack, "build", src.string(), out.string(),
                                          "--res-version", std::to_string(spec.version)});
        if (!r.Exited(0)) throw std::runtime_error("brakmor-pack build failed:\n" + r.out + r.err);
        return out;
    }

    struct Archive {
        std::string file;
        std::int64_t size = 0;
        std::string md5;
        fs::path path;
    };

    // An update package from `oldPkg` to `newPkg` in the content directory under `file`.
    Archive Patch(const fs::path& oldPkg, const fs::path& newPkg, const std::string& file) {
        const fs::path zip = Content() / file;
        auto r = testsupport::RunProcess(
            {kPack, "patch", oldPkg.string(), newPkg.string(), zip.string()});
        if (!r.Exited(0)) throw std::runtime_error("brakmor-pack patch failed:\n" + r.out + r.err);
        Archive a{file, static_cast<std::int64_t>(fs::file_size(zip)), "", zip};
        const std::size_t at = r.out.find("\nmd5 ");
        if (at != std::string::npos) a.md5 = r.out.substr(at + 5, 32);
        return a;
    }

    // Any bytes as a package file of the content directory.
    Archive RawArchive(const std::string& file, std::string_view bytes) {
        testsupport::WriteFile(Content() / file, bytes);
        return {file, static_cast<std::int64_t>(bytes.size()), "", Content() / file};
    }

    // A package file of exactly `size` bytes that takes no disk space (a hole).
    Archive SparseArchive(const std::string& file, std::int64_t size) {
        const fs::path p = Content() / file;
        testsupport::WriteFile(p, "");
        fs::resize_file(p, static_cast<std::uintmax_t>(size));
        return {file, size, "", p};
    }

    // update.json: the current version and the packages listed for every client below it.
    void WriteUpdateJson(int resversion, const base::Json& resources, int minClient = 100,
                         const std::string& storeUrl = "https://store.example/brakmor") {
        base::Json u = base::Json::object();
        u["resversion"] = resversion;
        u["MIN"] = minClient;
        u["URL"] = storeUrl;
        u["resources"] = resources;
        testsupport::WriteFile(Content() / "update.json", base::DumpJson(u));
    }
    void Offer(int resversion, const std::vector<Archive>& archives) {
        base::Json list = base::Json::array();
        for (const Archive& a : archives) list.push_back({{"file", a.file}});
        WriteUpdateJson(resversion, list);
    }

    // Sets fault switches ("cut_after=30000&md5=upper"); throws when the server refuses them.
    void Fault(const std::string& query) {
        const std::string answer = nettest::HttpGet(server_.Control() + "?" + query);
        if (answer.empty() || answer.front() != '{')
            throw std::runtime_error("the dev server refused the switches " + query + ": " +
                                     answer);
    }

    // The requests the server recorded whose path is `path` (e.g. "/update/packages/1to2.zip").
    std::size_t RequestsTo(const std::string& path) const {
        auto parsed = base::ParseJson(nettest::HttpGet(server_.Control() + "/requests"));
        if (!parsed || !parsed.value.is_array()) return 0;
        std::size_t n = 0;
        for (const auto& r : parsed.value) n += r.value("path", "") == path;
        return n;
    }
    // The Range header of every request for a package file, in order ("" for none).
    std::vector<std::string> PackageRanges(const std::string& file) const {
        std::vector<std::string> ranges;
        auto parsed = base::ParseJson(nettest::HttpGet(server_.Control() + "/requests"));
        if (!parsed || !parsed.value.is_array()) return ranges;
        for (const auto& r : parsed.value)
            if (r.value("path", "") == "/update/packages/" + file)
                ranges.push_back(r.value("range", ""));
        return ranges;
    }
    std::size_t PackageRequests(const std::string& file) const {
        return RequestsTo("/update/packages/" + file);
    }

    // The installed package at version 1 and an update package "1to2.zip" to version 2 (its
    // Main.lua prints v2; `filler` bytes of noise make it that much bigger), offered by the
    // server to every client below version 2.
    struct OneStep {
        fs::path installed;
        fs::path next;
        Archive patch;
    };
    OneStep InstalledWithUpdate(std::size_t filler = 0, PackageSpec base = {}) {
        OneStep s;
        base.version = 1;
        s.installed = Build(base, "v1");
        PackageSpec next = base;
        next.version = 2;
        next.fillerBytes = filler;
        s.next = Build(next, "v2");
        s.patch = Patch(s.installed, s.next, "1to2.zip");
        Offer(2, {s.patch});
        return s;
    }

    // A device profile file from JSON text; returns its path.
    fs::path Profile(const std::string& name, std::string_view json) const {
        const fs::path p = dir_ / (name + ".json");
        testsupport::WriteFile(p, json);
        return p;
    }

    // A phone that answers every dialog with `answer` unless `answers` fit first.
    fs::path DialogProfile(const std::string& name, const std::string& answers = "[]",
                           const std::string& answer = "cancel",
                           const std::string& more = "") const {
        return Profile(name, R"({"dialogs": {"answers": )" + answers + R"(, "default": ")" +
                                 answer + R"(", "terminal": false})" +
                                 (more.empty() ? "" : ", " + more) + "}");
    }

    // The runs are on a test device: the update's messages are in the log.
    std::vector<std::string> Args(const fs::path& package, const fs::path& profile, long frames,
                                  const std::vector<std::string>& extra) const {
        testsupport::MarkTestDevice(Home());
        std::vector<std::string> args = {kBrakmor,
                                         "--package",
                                         package.string(),
                                         "--home",
                                         Home().string(),
                                         "--fixed-dt",
                                         "0.02",
                                         "--frames",
                                         std::to_string(frames),
                                         "--device-journal",
                                         JournalFile().string(),
                                         "--log-level",
                                         "info"};
        if (!profile.empty()) {
            args.push_back("--device");
            args.push_back(profile.string());
        }
        args.insert(args.end(), extra.begin(), extra.end());
        return args;
    }

    // Starts brakmor and leaves it running.
    std::unique_ptr<Child> Start(const fs::path& package, const fs::path& profile = {},
                                 long frames = kFrames, const std::vector<std::string>& extra = {},
                                 bool terminalStdin = false) {
        return StartWith(Args(package, profile, frames, extra), terminalStdin);
    }
    std::unique_ptr<Child> StartWith(const std::vector<std::string>& args,
                                     bool terminalStdin = false) {
        ++runs_;
        return std::make_unique<Child>(args, dir_ / ("run" + std::to_string(runs_) + ".out"),
                                       dir_ / ("run" + std::to_string(runs_) + ".err"),
                                       terminalStdin);
    }
    Outcome Finish(Child& child, std::chrono::milliseconds limit = kRunLimit) {
        Outcome o;
        o.process = child.Wait(limit);
        o.messages = ParseMessages(o.process.out);
        o.journal = ReadJournal(JournalFile());
        return o;
    }
    // Runs brakmor to its end.
    Outcome Run(const fs::path& package, const fs::path& profile = {}, long frames = kFrames,
                const std::vector<std::string>& extra = {}) {
        auto child = Start(package, profile, frames, extra);
        return Finish(*child);
    }

    // The settings store the runs left behind.
    std::unique_ptr<engine::Settings> Settings() const {
        auto s = std::make_unique<engine::Settings>(Home() / "prefs" / engine::Settings::kFileName);
        s->Load();
        return s;
    }

    // Every regular file below `root` (relative name → content).
    static std::map<std::string, std::string> Tree(const fs::path& root) {
        std::map<std::string, std::string> out;
        std::error_code ec;
        if (!fs::exists(root, ec)) return out;
        for (auto& e : fs::recursive_directory_iterator(root))
            if (e.is_regular_file())
                out[fs::relative(e.path(), root).generic_string()] =
                    testsupport::ReadFile(e.path());
        return out;
    }

    // A bound on frames that a finished run never reaches: runs end by quitting. Frames spin
    // freely on the virtual clock while the network works in real time, so this is tens of
    // seconds of idle frames, more than the slowest run (six download attempts 2 s apart).
    static constexpr long kFrames = 8'000'000;
    static constexpr std::chrono::milliseconds kRunLimit{100'000};

    // Prints every update message with its parameters, "|"-separated, in the order received.
    static constexpr const char* kConfigLua = R"LUA(
EVTM = EVTM or {}
function EVTM.dispatch(key, msg)
    if key ~= "ui_on_versionupdate_message" or type(msg) ~= "table" then return end
    local parts = {}
    local param = msg.param
    if type(param) == "table" then
        for i = 1, #param do parts[#parts + 1] = tostring(param[i]) end
    end
    print("UPDMSG " .. tostring(msg.e) .. " " .. table.concat(parts, "|"))
    -- Tests kill some runs; what was printed must already be in the file.
    io.stdout:flush()
end
)LUA";

  private:
    static std::vector<std::string> ServerArgs(const testsupport::TempDir& dir,
                                               std::vector<std::string> extra) {
        fs::create_directories(dir / "content");
        std::vector<std::string> args = {"--content", (dir / "content").string()};
        args.insert(args.end(), extra.begin(), extra.end());
        return args;
    }

    testsupport::TempDir dir_;
    nettest::DevServer server_;
    int runs_ = 0;
};

}  // namespace updtest
