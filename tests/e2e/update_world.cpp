// The shared parts of the whole-program update tests (see update_world.h), compiled once.

#include "e2e/update_world.h"

#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <stdexcept>
#include <thread>

namespace updtest {

// A 32-bit xorshift generator: the same `n` and `seed` give the same bytes on every run. A state
// of 0 would stay 0 and yield only zero bytes; the + 1 keeps seed 0 away from that by starting it
// at 1.
std::string NoiseBytes(std::size_t n, unsigned seed) {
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

// Counts matches that do not overlap, since the search resumes behind each match: "aa" is found
// twice in "aaaa". `what` must not be empty, or the search would never move on.
std::size_t Count(std::string_view text, std::string_view what) {
    std::size_t n = 0;
    for (std::size_t at = text.find(what); at != std::string_view::npos;
         at = text.find(what, at + what.size()))
        ++n;
    return n;
}

// Only neighbours are folded: 1, 3, 3, 3, 4 becomes 1, 3, 4, while 3, 5, 3 stays as it is, so a
// return to an earlier state remains visible.
std::vector<int> Outcome::Sequence() const {
    std::vector<int> seq;
    for (const UpdMsg& m : messages)
        if (seq.empty() || seq.back() != m.e) seq.push_back(m.e);
    return seq;
}

std::size_t Outcome::CountOf(int e) const {
    std::size_t n = 0;
    for (const UpdMsg& m : messages) n += m.e == e;
    return n;
}

// The pointer leads into `messages`, so it holds only as long as this Outcome lives and its list
// is not changed.
const UpdMsg* Outcome::First(int e) const {
    for (const UpdMsg& m : messages)
        if (m.e == e) return &m;
    return nullptr;
}

const UpdMsg* Outcome::Last(int e) const {
    const UpdMsg* found = nullptr;
    for (const UpdMsg& m : messages)
        if (m.e == e) found = &m;
    return found;
}

std::vector<std::string> Outcome::FirstParam(int e) const {
    const UpdMsg* m = First(e);
    return m ? m->param : std::vector<std::string>{"<none>"};
}

std::vector<std::string> Outcome::LastParam(int e) const {
    const UpdMsg* m = Last(e);
    return m ? m->param : std::vector<std::string>{"<none>"};
}

// A field an entry lacks counts as "", and an empty `method` lets every method through. The
// entries are copies, so they may outlive the Outcome.
std::vector<base::Json> Outcome::Entries(std::string_view kind, std::string_view className,
                                         std::string_view method) const {
    std::vector<base::Json> out;
    for (const base::Json& e : journal) {
        if (e.value("kind", "") != kind || e.value("class", "") != className) continue;
        if (!method.empty() && e.value("method", "") != method) continue;
        out.push_back(e);
    }
    return out;
}

std::vector<std::string> Outcome::DialogTexts() const {
    std::vector<std::string> out;
    std::size_t pos = 0;
    const std::string& err = process.err;
    while (pos < err.size()) {
        std::size_t nl = err.find('\n', pos);
        if (nl == std::string::npos) nl = err.size();
        const std::string_view line(err.data() + pos, nl - pos);
        pos = nl + 1;
        if (line.empty() || line.front() != '[') continue;
        // The first "] " ends the tag, so a later one in the text stays part of the text.
        const std::size_t close = line.find("] ");
        if (close == std::string_view::npos) continue;
        // For "[title] text" `close` is 6, the tag is the 5 characters from index 1, and the text
        // starts at index 8. The test below also drops a tag that is empty or made of digits only.
        const std::string_view tag = line.substr(1, close - 1);
        // Log levels, the mirror's own notes and the terminal prompt's choices are no dialogs.
        if (tag == "I" || tag == "W" || tag == "E" || tag == "X" || tag == "A" || tag == "answer" ||
            tag == "Enter" || tag.find_first_not_of("0123456789") == std::string_view::npos)
            continue;
        out.emplace_back(line.substr(close + 2));
    }
    return out;
}

// Goes by kind and method and does not look at the class. A Show entry with fewer than three
// arguments, or whose third is no string, is passed over, so the list can be shorter than the
// number of Show entries.
std::vector<std::string> Outcome::NativeDialogTexts() const {
    std::vector<std::string> out;
    for (const base::Json& e : journal) {
        if (e.value("kind", "") != "dialog" || e.value("method", "") != "Show") continue;
        const base::Json& args = e["args"];
        if (args.is_array() && args.size() >= 3 && args[2].is_string())
            out.push_back(args[2].get<std::string>());
    }
    return out;
}

// Looks for the line that the Main.lua written by Build() prints. The newline belongs to the
// match: without it version 1 would also be found in "v10".
bool Outcome::RanMain(int version) const {
    return Contains(process.out, "UPDTEST main v" + std::to_string(version) + "\n");
}

// Reads back what kConfigLua prints, so the two must change together. "UPDMSG 9 0.5|12" becomes e
// = 9 with the parameters "0.5" and "12". A last line without a newline is parsed too, which
// matters for output taken from a running child.
std::vector<UpdMsg> ParseMessages(const std::string& out) {
    std::vector<UpdMsg> msgs;
    std::size_t pos = 0;
    while (pos < out.size()) {
        std::size_t nl = out.find('\n', pos);
        if (nl == std::string::npos) nl = out.size();
        std::string_view line(out.data() + pos, nl - pos);
        pos = nl + 1;
        // The marker may stand anywhere in the line, so text printed ahead of it does no harm.
        const std::size_t at = line.find("UPDMSG ");
        if (at == std::string_view::npos) continue;
        line.remove_prefix(at + 7);
        UpdMsg m;
        const std::size_t sp = line.find(' ');
        try {
            // Without a space `sp` is npos and the whole rest is taken as the number. std::stoi
            // throws when no number is there, as for "nil", and that line is then skipped.
            m.e = std::stoi(std::string(line.substr(0, sp)));
        } catch (...) {
            continue;
        }
        if (sp != std::string_view::npos) {
            std::string_view rest = line.substr(sp + 1);
            // Empty parameters in the middle are kept, one at the end is not: "a||b" gives "a",
            // "", "b", but "a|" gives only "a", because nothing is left once the bar is removed.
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

// A journal that does not exist gives an empty list, and a line that does not parse is left out,
// such as one cut short when the run was killed.
std::vector<base::Json> ReadJournal(const fs::path& file) {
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

namespace {

// A missing file reads as empty. The child creates its output files itself after the fork, so a
// test may ask for output before they exist.
std::string ReadIfThere(const fs::path& f) {
    std::error_code ec;
    return fs::exists(f, ec) ? testsupport::ReadFile(f) : std::string();
}

}  // namespace

Child::Child(std::vector<std::string> argv, const fs::path& outFile, const fs::path& errFile,
             bool terminalStdin)
    : outFile_(outFile), errFile_(errFile) {
    std::string slave;
    if (terminalStdin) {
        // O_CLOEXEC keeps the master end out of the program the child executes, and O_NOCTTY keeps
        // the terminal from becoming the test's own controlling terminal.
        master_ = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
        // The slave end can be opened only after grantpt and unlockpt, so both come before the
        // fork.
        if (master_ < 0 || ::grantpt(master_) != 0 || ::unlockpt(master_) != 0 ||
            !::ptsname(master_))
            throw std::runtime_error("no pseudo-terminal");
        // ptsname returns a buffer that a later call may overwrite, hence the copy.
        slave = ::ptsname(master_);
    }
    // Laid out before the fork, so the child has nothing to allocate between fork and exec, which
    // matters if the test process has other threads. The pointers lead into `argv`, this
    // constructor's own copy; execv needs the closing null.
    std::vector<char*> args;
    for (auto& a : argv) args.push_back(a.data());
    args.push_back(nullptr);
    pid_ = ::fork();
    if (pid_ < 0) throw std::runtime_error("fork failed");
    // The child leads a process group of its own, so that Kill() also reaches processes it
    // started. Parent and child both call setpgid because either may run first. PR_SET_PDEATHSIG
    // has the kernel kill the child if the test dies before it.
    if (pid_ == 0) {
        ::setpgid(0, 0);
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        // Without a terminal the child reads /dev/null, so any read ends at once instead of
        // waiting for input.
        const int in = slave.empty() ? ::open("/dev/null", O_RDONLY)
                                     : ::open(slave.c_str(), O_RDWR | O_NOCTTY);
        if (in >= 0 && !slave.empty()) {
            termios t{};
            if (::tcgetattr(in, &t) == 0) {
                // With echo on, typed text would come back on the master end, which this class
                // never reads.
                t.c_lflag &= ~static_cast<tcflag_t>(ECHO);
                ::tcsetattr(in, TCSANOW, &t);
            }
        }
        const int out = ::open(outFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const int err = ::open(errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        // Exit code 126 means that the input or an output file could not be opened, 127 that execv
        // failed. _exit is used so that the parent's exit handlers and buffered output do not run
        // a second time in the child.
        if (in < 0 || out < 0 || err < 0) ::_exit(126);
        ::dup2(in, STDIN_FILENO);
        ::dup2(out, STDOUT_FILENO);
        ::dup2(err, STDERR_FILENO);
        ::execv(args[0], args.data());
        ::_exit(127);
    }
    ::setpgid(pid_, pid_);
}

// `pid_` is still positive only if no one has collected the child. The waitpid after the kill
// keeps it from staying behind as a zombie.
Child::~Child() {
    if (pid_ > 0) {
        Kill();
        int status = 0;
        ::waitpid(pid_, &status, 0);
    }
    if (master_ >= 0) ::close(master_);
}

// A write may take only part of the text, so the loop goes on with the remainder. By default a
// terminal hands over input by the line, so an answer needs its own newline.
void Child::Type(std::string_view text) {
    if (master_ < 0) throw std::runtime_error("the child has no terminal");
    while (!text.empty()) {
        const ssize_t n = ::write(master_, text.data(), text.size());
        if (n <= 0) throw std::runtime_error("cannot type on the child's terminal");
        text.remove_prefix(static_cast<std::size_t>(n));
    }
}

// Asking also collects: once the child has exited, waitpid hands out its status a single time, so
// it is stored through Finish() right here. Later calls see `pid_` at -1 and return false at once.
bool Child::Running() {
    if (pid_ <= 0) return false;
    int status = 0;
    const pid_t r = ::waitpid(pid_, &status, WNOHANG);
    if (r == pid_) {
        Finish(status);
        return false;
    }
    return true;
}

void Child::Kill() {
    Signal(SIGKILL);
}

// SIGKILL goes to the whole process group (the negative id), other signals to the child alone. The
// check is essential: after the child is collected `pid_` is -1, and kill(-1, ...) would signal
// every process the test is allowed to signal.
void Child::Signal(int sig) {
    if (pid_ > 0) ::kill(sig == SIGKILL ? -pid_ : pid_, sig);
}

// Polls every 2 ms. A timeout is not thrown but reported in `timedOut`, with the output up to then
// still collected. A further call returns the stored result again, with the files read anew.
testsupport::ProcessResult Child::Wait(std::chrono::milliseconds limit) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (Running()) {
        if (std::chrono::steady_clock::now() > end) {
            result_.timedOut = true;
            Kill();
            // This wait blocks, but only briefly, as SIGKILL cannot be caught. The child may have
            // exited by itself just before the kill, so its real status is recorded rather than a
            // signal assumed.
            int status = 0;
            ::waitpid(pid_, &status, 0);
            Finish(status);
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    // Read only after the child is collected, when all its own writes are in the files.
    result_.out = ReadIfThere(outFile_);
    result_.err = ReadIfThere(errFile_);
    return result_;
}

std::string Child::ErrSoFar() const {
    return ReadIfThere(errFile_);
}

// Reads the whole file on each call. Together with WaitUntil() it lets a test act at a certain
// point of the output, such as killing the child once a given progress was printed.
std::string Child::OutSoFar() const {
    return ReadIfThere(outFile_);
}

// Sets either the exit code or the signal. Clearing `pid_` marks the child as collected for all
// other methods; the system may give the old id to another process from then on.
void Child::Finish(int status) {
    if (WIFEXITED(status)) result_.exitCode = WEXITSTATUS(status);
    if (WIFSIGNALED(status)) result_.termSignal = WTERMSIG(status);
    pid_ = -1;
}

// The condition is tested before the clock, so one that already holds gives true even with a limit
// of zero.
bool WaitUntil(const std::function<bool()>& done, std::chrono::milliseconds limit) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!done()) {
        if (std::chrono::steady_clock::now() > end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

// `name` picks the source and package directories, so each build in a world needs its own; files
// of an earlier build under the same name would stay in the source tree. The version goes into
// version.txt, Main.lua and --res-version alike, and the three have to agree.
fs::path UpdateWorld::Build(const PackageSource& source, const std::string& name) {
    const fs::path src = dir_ / ("src-" + name);
    const fs::path out = dir_ / ("pkg-" + name);
    base::Json shell = base::Json::object();
    shell["markerFileName"] = testsupport::kTestDeviceMarker;
    // The addresses of this world's server are built into the package, so it belongs to this
    // UpdateWorld and cannot be reused with another.
    shell["endpointHosts"] = {
        {"center", source.centerHost.empty() ? Gateway() : source.centerHost}};
    base::Json urls = base::Json::object();
    urls["downLoadServerUrl"] = UpdateQueryUrl();
    urls["downLoadUrl"] = "http://127.0.0.1:1/not-replaced/";
    testsupport::WriteFile(src / "version.txt", std::to_string(source.version) + "\n");
    testsupport::WriteFile(src / "config" / "shell.json", base::DumpJson(shell));
    testsupport::WriteFile(src / "data" / "res" / "internal" / "config" / "configurl.txt",
                           base::DumpJson(urls));
    testsupport::WriteFile(src / "resources" / "scenes" / "login.json",
                           R"({"objects": [{"name": "LoginRoot"}]})");
    testsupport::WriteFile(src / "lua" / "Main.lua", "function Main() print('UPDTEST main v" +
                                                         std::to_string(source.version) +
                                                         "') Application.Quit() end\n");
    testsupport::WriteFile(src / "lua" / "config.lua", kConfigLua);
    if (source.fillerBytes > 0)
        testsupport::WriteFile(src / "data" / "res" / "filler.bin",
                               NoiseBytes(source.fillerBytes, source.fillerSeed));
    // Written after the standard scripts, so an extra script named "Main.lua" or "config.lua"
    // takes the place of the standard one.
    for (const auto& [path, code] : source.scripts)
        testsupport::WriteFile(src / "lua" / path, code);
    auto r = testsupport::RunProcess({kPack, "build", src.string(), out.string(), "--res-version",
                                      std::to_string(source.version)});
    if (!r.Exited(0)) throw std::runtime_error("brakmor-pack build failed:\n" + r.out + r.err);
    return out;
}

UpdateWorld::Archive UpdateWorld::Patch(const fs::path& oldPkg, const fs::path& newPkg,
                                        const std::string& file) {
    const fs::path zip = Content() / file;
    auto r =
        testsupport::RunProcess({kPack, "patch", oldPkg.string(), newPkg.string(), zip.string()});
    if (!r.Exited(0)) throw std::runtime_error("brakmor-pack patch failed:\n" + r.out + r.err);
    Archive a{file, static_cast<std::int64_t>(fs::file_size(zip)), "", zip};
    // The newline in the pattern ties it to the start of a line. It is 5 characters long, and an
    // MD5 in hex has 32 digits. Without such a line `md5` stays empty.
    const std::size_t at = r.out.find("\nmd5 ");
    if (at != std::string::npos) a.md5 = r.out.substr(at + 5, 32);
    return a;
}

// The bytes are stored as given, without a check that they form an archive, so a test can offer a
// broken one. `md5` is left empty.
UpdateWorld::Archive UpdateWorld::RawArchive(const std::string& file, std::string_view bytes) {
    testsupport::WriteFile(Content() / file, bytes);
    return {file, static_cast<std::int64_t>(bytes.size()), "", Content() / file};
}

UpdateWorld::Archive UpdateWorld::SparseArchive(const std::string& file, std::int64_t size) {
    const fs::path p = Content() / file;
    testsupport::WriteFile(p, "");
    // Growing the empty file sets its length without writing data; the added range reads as zeros.
    fs::resize_file(p, static_cast<std::uintmax_t>(size));
    return {file, size, "", p};
}

// Replaces the whole file, so each call takes back the offer before it. The constructor starts
// with version 1 and no packages, which is no update for a package of version 1.
void UpdateWorld::WriteUpdateJson(int resversion, const base::Json& resources, int minClient,
                                  const std::string& storeUrl) {
    base::Json u = base::Json::object();
    u["resversion"] = resversion;
    u["MIN"] = minClient;
    u["URL"] = storeUrl;
    u["resources"] = resources;
    testsupport::WriteFile(Content() / "update.json", base::DumpJson(u));
}

// Only the file names are listed: one archive gives [{"file": "1to2.zip"}]. The size and MD5 in
// Archive stay with the test.
void UpdateWorld::Offer(int resversion, const std::vector<Archive>& archives) {
    base::Json list = base::Json::array();
    for (const Archive& a : archives) list.push_back({{"file", a.file}});
    WriteUpdateJson(resversion, list);
}

// The server accepts with a JSON object, so an answer that is empty or starts with anything but
// "{" throws, and the test does not go on without the fault it asked for.
void UpdateWorld::Fault(const std::string& query) {
    const std::string answer = nettest::HttpGet(server_.Control() + "?" + query);
    if (answer.empty() || answer.front() != '{')
        throw std::runtime_error("the dev server refused the switches " + query + ": " + answer);
}

// The path must match in full. An answer that is not a JSON array counts as no requests.
std::size_t UpdateWorld::RequestsTo(const std::string& path) const {
    auto parsed = base::ParseJson(nettest::HttpGet(server_.Control() + "/requests"));
    if (!parsed || !parsed.value.is_array()) return 0;
    std::size_t n = 0;
    for (const auto& r : parsed.value) n += r.value("path", "") == path;
    return n;
}

std::size_t UpdateWorld::AnsweredPackageRequests(const std::string& file) const {
    auto parsed = base::ParseJson(nettest::HttpGet(server_.Control() + "/requests"));
    if (!parsed || !parsed.value.is_array()) return 0;
    std::size_t n = 0;
    // An entry counts only once it has a "status" field; PackageRequests() also counts those still
    // without one.
    for (const auto& r : parsed.value)
        n += r.value("path", "") == "/update/packages/" + file && r.contains("status");
    return n;
}

// Has one element per request, so the index is the number of the attempt: a full download followed
// by a resumed one could give "" and then "bytes=30000-".
std::vector<std::string> UpdateWorld::PackageRanges(const std::string& file) const {
    std::vector<std::string> ranges;
    auto parsed = base::ParseJson(nettest::HttpGet(server_.Control() + "/requests"));
    if (!parsed || !parsed.value.is_array()) return ranges;
    for (const auto& r : parsed.value)
        if (r.value("path", "") == "/update/packages/" + file)
            ranges.push_back(r.value("range", ""));
    return ranges;
}

// The version in `base` is overwritten. Version 2 takes over its scripts, seed and gateway, but
// its filler size comes from `filler`, while version 1 keeps that of `base`. Both packages must
// exist before Patch() compares them. The names are fixed, so call this once per world.
UpdateWorld::OneStep UpdateWorld::InstalledWithUpdate(std::size_t filler, PackageSource base) {
    OneStep s;
    base.version = 1;
    s.installed = Build(base, "v1");
    PackageSource next = base;
    next.version = 2;
    next.fillerBytes = filler;
    s.next = Build(next, "v2");
    s.patch = Patch(s.installed, s.next, "1to2.zip");
    Offer(2, {s.patch});
    return s;
}

fs::path UpdateWorld::Profile(const std::string& name, std::string_view json) const {
    const fs::path p = dir_ / (name + ".json");
    testsupport::WriteFile(p, json);
    return p;
}

// The parts are pasted into the JSON unescaped: `answers` must be a JSON array, `answer` a plain
// word, and `more` further members without outer braces or a leading comma, such as "permissions":
// {...}.
fs::path UpdateWorld::DialogProfile(const std::string& name, const std::string& answers,
                                    const std::string& answer, const std::string& more) const {
    return Profile(name, R"({"dialogs": {"answers": )" + answers + R"(, "default": ")" + answer +
                             R"(", "terminal": false})" + (more.empty() ? "" : ", " + more) + "}");
}

std::vector<std::string> UpdateWorld::Args(const fs::path& package, const fs::path& profile,
                                           long frames,
                                           const std::vector<std::string>& extra) const {
    // Marked again for every run, so a home directory the test has emptied in between still counts
    // as a test device.
    testsupport::MarkTestDevice(Home());
    // With 0.02 s per frame, 50 frames make one virtual second, so kFrames stands for 160,000
    // virtual seconds.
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

std::unique_ptr<Child> UpdateWorld::StartWith(const std::vector<std::string>& args,
                                              bool terminalStdin) {
    // Counted up first, so the files start at run1.out and run1.err, and each run keeps its own
    // output even while another is still going.
    ++runs_;
    return std::make_unique<Child>(args, dir_ / ("run" + std::to_string(runs_) + ".out"),
                                   dir_ / ("run" + std::to_string(runs_) + ".err"), terminalStdin);
}

// The journal is read after the child has ended. All runs of a world share one journal path, so
// finish a run before starting the next if its entries matter.
Outcome UpdateWorld::Finish(Child& child, std::chrono::milliseconds limit) {
    Outcome o;
    o.process = child.Wait(limit);
    o.messages = ParseMessages(o.process.out);
    o.journal = ReadJournal(JournalFile());
    return o;
}

// A run that exceeds kRunLimit is killed and does not throw; the caller has to look at
// `process.timedOut`.
Outcome UpdateWorld::Run(const fs::path& package, const fs::path& profile, long frames,
                         const std::vector<std::string>& extra) {
    auto child = Start(package, profile, frames, extra);
    return Finish(*child);
}

// Each call makes a new object from the file on disk, so fetch it again after a further run.
std::unique_ptr<engine::Settings> UpdateWorld::Settings() const {
    auto s = std::make_unique<engine::Settings>(Home() / "prefs" / engine::Settings::kFileName);
    s->Load();
    return s;
}

// Names use "/" and the map sorts them, so two trees can be compared with ==. Directories are left
// out, and a missing root gives the same empty map as an empty one.
std::map<std::string, std::string> UpdateWorld::Tree(const fs::path& root) {
    std::map<std::string, std::string> out;
    std::error_code ec;
    if (!fs::exists(root, ec)) return out;
    for (auto& e : fs::recursive_directory_iterator(root))
        if (e.is_regular_file())
            out[fs::relative(e.path(), root).generic_string()] = testsupport::ReadFile(e.path());
    return out;
}

// The space after the number is printed even without parameters. The parameters are joined
// unescaped, so a "|" or a line break inside one would split it for ParseMessages(). A `param`
// that is no table counts as none.
const char* const UpdateWorld::kConfigLua = R"LUA(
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

// Runs in the constructor's initializer list: `dir_` must be declared before `server_` so that it
// exists here, and the content directory is created before the server starts on it. Being static,
// it cannot touch members not yet built.
std::vector<std::string> UpdateWorld::ServerArgs(const testsupport::TempDir& dir,
                                                 std::vector<std::string> extra) {
    fs::create_directories(dir / "content");
    std::vector<std::string> args = {"--content", (dir / "content").string()};
    args.insert(args.end(), extra.begin(), extra.end());
    return args;
}

}  // namespace updtest
