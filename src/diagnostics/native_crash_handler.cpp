/*
 * Writes a small text report when the process gets a fatal signal, and reads such reports back on
 * a later start. Install() prepares everything the signal handler needs in one process-wide state:
 * the folder path, the earlier handlers, an alternate stack and a ring of recent log lines that
 * KeepLine() fills. OnFatalSignal() lets one thread run WriteReport(), then restores the earlier
 * handler and lets the signal reach it. WriteReport() and Parse() share a line format, so a change
 * to one needs the same change in the other. Code reached from the handler must not allocate or
 * take locks.
 */
#include "diagnostics/native_crash_handler.h"

#include <execinfo.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <memory>
#include <sstream>
#include <system_error>

#include "base/files.h"
#include "engine/log.h"

namespace shell {
namespace {

namespace fs = std::filesystem;

// The position of a signal here is also its index in HandlerState::previous, so both are walked
// with the same counter.
constexpr std::array<int, 5> kSignals = {SIGSEGV, SIGABRT, SIGBUS, SIGFPE, SIGILL};
constexpr std::size_t kPathBytes = 1024;
constexpr std::size_t kAltStackBytes = 64 * 1024;

// Everything the handler reads; filled in outside it.
struct HandlerState {
    // Fixed arrays rather than strings, because the handler cannot allocate and must not meet a
    // buffer that is being reallocated.
    char dir[kPathBytes] = {};
    std::size_t dirLength = 0;
    struct sigaction previous[kSignals.size()] = {};
    bool installed = false;
    // Stays allocated after Uninstall(), since the kernel still has its address registered for the
    // thread that installed it.
    std::unique_ptr<char[]> altStack;

    char ring[NativeCrashHandler::kRingLines][NativeCrashHandler::kLineBytes] = {};
    // Slots carry no terminator; this length says how much of each is valid.
    std::uint16_t ringLength[NativeCrashHandler::kRingLines] = {};
    // Counts lines ever kept, not a slot: the slot is this value modulo kRingLines, so with 32
    // slots the 33rd line goes back to slot 0.
    std::atomic<std::uint32_t> ringNext{0};
    // The thread writing a report, 0 while none is.
    std::atomic<long> handling{0};
};

// The first call creates the state, which allocates. Install() makes that call before any handler
// is set, so the handler finds the state ready.
HandlerState& State() {
    // Never destroyed: a crash during exit must still find it.
    static HandlerState* state = new HandlerState;
    return *state;
}

char TypeTag(engine::LogType type) {
    switch (type) {
        case engine::LogType::Error:
            return 'E';
        case engine::LogType::Assert:
            return 'A';
        case engine::LogType::Warning:
            return 'W';
        case engine::LogType::Log:
            return 'I';
        case engine::LogType::Exception:
            return 'X';
    }
    return '?';
}

// Runs under the log's lock, so slots are written one at a time.
void KeepLine(engine::LogType type, std::string_view message, std::string_view) {
    HandlerState& s = State();
    const std::uint32_t slot =
        s.ringNext.load(std::memory_order_relaxed) % NativeCrashHandler::kRingLines;
    char* line = s.ring[slot];
    std::size_t n = 0;
    line[n++] = '[';
    line[n++] = TypeTag(type);
    line[n++] = ']';
    line[n++] = ' ';
    for (char c : message) {
        // Stopping at a newline keeps one slot to one line of the report. Longer text is cut at
        // 239 bytes, tag included.
        if (n >= NativeCrashHandler::kLineBytes - 1 || c == '\n') break;
        line[n++] = c;
    }
    s.ringLength[slot] = static_cast<std::uint16_t>(n);
    // The count goes up only after the slot is filled. The release store pairs with the acquire
    // load in WriteReport(), so a line that is counted there has its text and length in place.
    s.ringNext.store(s.ringNext.load(std::memory_order_relaxed) + 1, std::memory_order_release);
}

// ---- async-signal-safe output ----

void Put(int fd, const char* text, std::size_t n) {
    // write() may take only part of the text or be interrupted, so the rest is tried again. On any
    // other failure the remaining text is dropped, as the handler has no way to report it.
    while (n > 0) {
        ssize_t w = ::write(fd, text, n);
        if (w <= 0) {
            if (w < 0 && errno == EINTR) continue;
            return;
        }
        text += w;
        n -= static_cast<std::size_t>(w);
    }
}

void Put(int fd, const char* text) {
    Put(fd, text, std::strlen(text));
}

// Digits of `value` in `base` into buf (no terminator); returns the count.
std::size_t Digits(std::uint64_t value, unsigned base, char* buf) {
    // Digits come out lowest first and are turned round at the end: 26 in base 16 gives 'a', then
    // '1', and so "1a". The do loop makes zero print as "0". A 64-bit value has at most 20 decimal
    // digits, so the 32 bytes are enough for bases 10 and 16.
    char tmp[32];
    std::size_t n = 0;
    do {
        const unsigned d = static_cast<unsigned>(value % base);
        tmp[n++] = static_cast<char>(d < 10 ? '0' + d : 'a' + d - 10);
        value /= base;
    } while (value != 0 && n < sizeof tmp);
    for (std::size_t i = 0; i < n; ++i) buf[i] = tmp[n - 1 - i];
    return n;
}

void PutNumber(int fd, std::uint64_t value, unsigned base = 10) {
    char buf[32];
    Put(fd, buf, Digits(value, base, buf));
}

void PutSigned(int fd, std::int64_t value) {
    if (value < 0) {
        Put(fd, "-");
        // Adding one before negating keeps the lowest 64-bit value from overflowing: for -6 it is
        // -(-5) = 5, plus 1 gives 6.
        PutNumber(fd, static_cast<std::uint64_t>(-(value + 1)) + 1);
    } else {
        PutNumber(fd, static_cast<std::uint64_t>(value));
    }
}

// Returns literals, so it can be used inside the handler. Null for any other signal lets each
// caller choose its own fallback.
const char* SignalText(int sig) {
    switch (sig) {
        case SIGSEGV:
            return "SIGSEGV";
        case SIGABRT:
            return "SIGABRT";
        case SIGBUS:
            return "SIGBUS";
        case SIGFPE:
            return "SIGFPE";
        case SIGILL:
            return "SIGILL";
        default:
            return nullptr;
    }
}

// "<dir>/<prefix><seconds>-<pid><suffix>", with a leading '.' and ".tmp" for the temporary.
std::size_t ReportPath(char* out, std::uint64_t seconds, std::uint64_t pid, bool temporary) {
    HandlerState& s = State();
    std::size_t n = 0;
    auto add = [&](const char* text, std::size_t len) {
        // Text beyond the buffer is cut, with one byte kept for the terminator. Install() refuses
        // folders long enough for that to happen.
        for (std::size_t i = 0; i < len && n < kPathBytes - 1; ++i) out[n++] = text[i];
    };
    add(s.dir, s.dirLength);
    add("/", 1);
    if (temporary) add(".", 1);
    add(NativeCrashHandler::kPrefix, std::strlen(NativeCrashHandler::kPrefix));
    char num[32];
    add(num, Digits(seconds, 10, num));
    add("-", 1);
    add(num, Digits(pid, 10, num));
    add(NativeCrashHandler::kSuffix, std::strlen(NativeCrashHandler::kSuffix));
    if (temporary) add(".tmp", 4);
    out[n] = '\0';
    return n;
}

// Writes "key value" lines, then the "backtrace" and "log" sections, then "end". Parse() depends
// on these words and on their order.
void WriteReport(int sig, const siginfo_t* info) {
    HandlerState& s = State();
    struct timespec now {};
    ::clock_gettime(CLOCK_REALTIME, &now);
    const auto pid = static_cast<std::uint64_t>(::getpid());
    char temporary[kPathBytes], final[kPathBytes];
    ReportPath(temporary, static_cast<std::uint64_t>(now.tv_sec), pid, true);
    ReportPath(final, static_cast<std::uint64_t>(now.tv_sec), pid, false);
    const int fd = ::open(temporary, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    // Without a file there is no report, but the caller still passes the signal on.
    if (fd < 0) return;

    Put(fd, "signal ");
    PutNumber(fd, static_cast<std::uint64_t>(sig));
    Put(fd, " ");
    const char* name = SignalText(sig);
    Put(fd, name ? name : "?");
    Put(fd, "\ncode ");
    PutSigned(fd, info ? info->si_code : 0);
    Put(fd, "\naddress 0x");
    PutNumber(fd, info ? reinterpret_cast<std::uintptr_t>(info->si_addr) : 0, 16);
    // The kernel gives at most 16 bytes including the terminator, so the name always ends inside
    // this buffer.
    char thread[17] = {};
    ::prctl(PR_GET_NAME, thread, 0, 0, 0);
    Put(fd, "\nthread ");
    Put(fd, thread);
    Put(fd, "\ntid ");
    PutNumber(fd, static_cast<std::uint64_t>(::syscall(SYS_gettid)));
    Put(fd, "\npid ");
    PutNumber(fd, pid);
    Put(fd, "\ntime ");
    PutNumber(fd, static_cast<std::uint64_t>(now.tv_sec));
    Put(fd, "\nbacktrace\n");
    // The frames stay on the stack and their symbols go straight to the descriptor, because the
    // variant that returns strings would allocate.
    void* frames[NativeCrashHandler::kMaxFrames];
    const int count = ::backtrace(frames, static_cast<int>(NativeCrashHandler::kMaxFrames));
    ::backtrace_symbols_fd(frames, count, fd);
    Put(fd, "log\n");
    const std::uint32_t next = s.ringNext.load(std::memory_order_acquire);
    const std::uint32_t lines =
        next < NativeCrashHandler::kRingLines ? next : NativeCrashHandler::kRingLines;
    // Oldest line first. With 40 lines kept so far, next is 40 and i runs from 8 to 39, which
    // visits slots 8 to 31 and then 0 to 7. With 5 lines it runs from 0 to 4.
    for (std::uint32_t i = next - lines; i != next; ++i) {
        const std::uint32_t slot = i % NativeCrashHandler::kRingLines;
        const std::size_t len =
            std::min<std::size_t>(s.ringLength[slot], NativeCrashHandler::kLineBytes);
        Put(fd, s.ring[slot], len);
        Put(fd, "\n");
    }
    // Parse() rejects a file without this line. The data is then flushed to disk before the
    // rename, so that the final name does not appear ahead of its contents.
    Put(fd, "end\n");
    ::fsync(fd);
    ::close(fd);
    ::rename(temporary, final);
}

void OnFatalSignal(int sig, siginfo_t* info, void*) {
    HandlerState& s = State();
    const long self = static_cast<long>(::syscall(SYS_gettid));
    long none = 0;
    // The owner is never reset to zero, so a process writes at most one report, even if an earlier
    // handler lets it continue.
    if (s.handling.compare_exchange_strong(none, self)) {
        WriteReport(sig, info);
    } else if (none != self) {
        // Another thread is writing its report; give it a moment before this one ends us. (The
        // same thread again is the earlier handler ending the process, e.g. with abort.)
        struct timespec pause {
            0, 100 * 1000 * 1000
        };
        // 20 pauses of 100 ms give the writing thread about two seconds.
        for (int i = 0; i < 20; ++i) ::nanosleep(&pause, nullptr);
    }
    // The signal is blocked while its own handler runs, so one raised below stays pending and
    // reaches the restored handler when this one returns.
    for (std::size_t i = 0; i < kSignals.size(); ++i)
        if (kSignals[i] == sig) ::sigaction(sig, &s.previous[i], nullptr);
    // A fault re-runs its instruction on return and meets the earlier handler with its full
    // information; a sent signal has to be sent again.
    if (!info || info->si_code <= 0) ::raise(sig);
}

}  // namespace

// Can be called again to change the folder: the path is replaced each time, but the handlers are
// set only once.
bool NativeCrashHandler::Install(const fs::path& dir) {
    if (auto made = base::EnsureDir(dir); !made) {
        engine::Log::Warning("Native crash reports are off: " + made.Error());
        return false;
    }
    HandlerState& s = State();
    const std::string text = fs::absolute(dir).lexically_normal().string();
    // The 64 bytes cover the longest file name: "/", ".", the 13 of the prefix, 20 digits, "-", 20
    // digits, ".txt" and ".tmp" add up to exactly 64. The longest folder accepted is 959 bytes,
    // which makes 1023 plus the terminator.
    if (text.size() + 64 >= kPathBytes) {
        engine::Log::Warning("Native crash reports are off: the folder's path is too long");
        return false;
    }
    std::memcpy(s.dir, text.c_str(), text.size() + 1);
    s.dirLength = text.size();
    // Setting the handlers a second time would store OnFatalSignal as its own predecessor, and the
    // signal would never get to the real one.
    if (s.installed) return true;

    // backtrace() loads its unwinder on first use, which allocates: do that here, not in the
    // handler.
    void* warm[4];
    ::backtrace(warm, 4);

    // An alternate stack belongs to the calling thread alone. After an Uninstall() the existing
    // one is used again.
    if (!s.altStack) {
        s.altStack = std::make_unique<char[]>(kAltStackBytes);
        stack_t stack{};
        stack.ss_sp = s.altStack.get();
        stack.ss_size = kAltStackBytes;
        ::sigaltstack(&stack, nullptr);
    }
    struct sigaction action {};
    action.sa_sigaction = &OnFatalSignal;
    sigemptyset(&action.sa_mask);
    // SA_SIGINFO delivers the code and address for the report. SA_ONSTACK selects the alternate
    // stack, without which an overflowed stack would leave no room to run the handler.
    action.sa_flags = SA_SIGINFO | SA_ONSTACK;
    for (std::size_t i = 0; i < kSignals.size(); ++i)
        ::sigaction(kSignals[i], &action, &s.previous[i]);
    engine::Log::SetTap(&KeepLine);
    s.installed = true;
    return true;
}

void NativeCrashHandler::Uninstall() {
    HandlerState& s = State();
    // Without an Install() the stored handlers are all zero, and putting those back would replace
    // whatever is set now.
    if (!s.installed) return;
    engine::Log::SetTap({});
    for (std::size_t i = 0; i < kSignals.size(); ++i)
        ::sigaction(kSignals[i], &s.previous[i], nullptr);
    s.installed = false;
}

bool NativeCrashHandler::Installed() {
    return State().installed;
}

std::string NativeCrashHandler::SignalName(int signal) {
    if (const char* name = SignalText(signal)) return name;
    return "signal " + std::to_string(signal);
}

namespace {

bool StartsWith(const std::string& s, std::string_view prefix) {
    return s.size() >= prefix.size() && s.compare(0, prefix.size(), prefix) == 0;
}

bool EndsWith(const std::string& s, std::string_view suffix) {
    return s.size() >= suffix.size() &&
           s.compare(s.size() - suffix.size(), suffix.size(), suffix) == 0;
}

// The report as a log message and its stack trace; false for a file that is not one.
bool Parse(const std::string& text, NativeCrashHandler::Report& out) {
    std::istringstream in(text);
    std::string line, signal = "?", code, address, thread, tid;
    std::vector<std::string> frames, log;
    // The sections follow one another and are never revisited: the head up to "backtrace", the
    // frames up to "log", the log lines up to "end".
    enum { Head, Frames, Log } part = Head;
    bool ended = false;
    while (std::getline(in, line)) {
        if (part == Head) {
            // The space after the key is part of the match, so a longer word that starts with the
            // same letters is not taken. Head lines with other keys, such as "pid" and "time", are
            // ignored.
            auto value = [&](std::string_view key) -> std::optional<std::string> {
                if (StartsWith(line, key) && line.size() > key.size() && line[key.size()] == ' ')
                    return line.substr(key.size() + 1);
                return std::nullopt;
            };
            if (line == "backtrace") {
                part = Frames;
            } else if (auto v = value("signal")) {
                signal = *v;
            } else if (auto v = value("code")) {
                code = *v;
            } else if (auto v = value("address")) {
                address = *v;
            } else if (auto v = value("thread")) {
                thread = *v;
            } else if (auto v = value("tid")) {
                tid = *v;
            }
        } else if (part == Frames) {
            if (line == "log")
                part = Log;
            else
                frames.push_back(line);
        } else if (line == "end") {
            ended = true;
            break;
        } else {
            log.push_back(line);
        }
    }
    // The end marker is the only thing required. A missing head line leaves its field empty, or
    // "?" for the signal.
    if (!ended) return false;
    // "11 SIGSEGV" reads better as "SIGSEGV (signal 11)".
    std::string number = signal.substr(0, signal.find(' '));
    std::string name = signal.find(' ') != std::string::npos ? signal.substr(signal.find(' ') + 1)
                                                             : std::string("?");
    out.message = "Native crash: " + name + " (signal " + number + ", code " + code +
                  ") at address " + address + " on thread \"" + thread + "\" (tid " + tid + ")";
    std::string trace;
    for (const std::string& f : frames) trace += f + "\n";
    trace += "Last log lines:";
    for (const std::string& l : log) trace += "\n" + l;
    out.stackTrace = std::move(trace);
    return true;
}

}  // namespace

// Reports returned here stay on disk until Remove() is called for them, so one that is not taken
// in is found again on the next start.
std::vector<NativeCrashHandler::Report> NativeCrashHandler::Collect(const fs::path& dir) {
    std::vector<Report> reports;
    std::error_code ec;
    if (!fs::is_directory(dir, ec)) return reports;
    std::vector<std::pair<fs::file_time_type, fs::path>> files;
    for (const auto& entry : fs::directory_iterator(dir, ec)) {
        const std::string name = entry.path().filename().string();
        if (!entry.is_regular_file(ec)) continue;
        if (StartsWith(name, std::string(".") + kPrefix)) {
            // An unfinished report: the process died while writing it.
            fs::remove(entry.path(), ec);
            continue;
        }
        // Both ends of the name must match; other files in the folder are left alone.
        if (StartsWith(name, kPrefix) && EndsWith(name, kSuffix))
            files.emplace_back(entry.last_write_time(ec), entry.path());
    }
    // Sorted by write time, then by path where times are equal, so the oldest come first.
    std::sort(files.begin(), files.end());
    std::vector<fs::path> kept;
    for (const auto& [time, path] : files) {
        auto text = base::ReadAllText(path);
        Report report;
        report.file = path.filename().string();
        // A file that cannot be read, is over 1 MiB or lacks the end marker is deleted, otherwise
        // it would cause the same warning on every start.
        if (!text || text->size() > (1u << 20) || !Parse(*text, report)) {
            engine::Log::Warning("Native crash report " + path.string() +
                                 " cannot be read; removed");
            fs::remove(path, ec);
            continue;
        }
        reports.push_back(std::move(report));
        kept.push_back(path);
    }
    // Both lists are in the same order and shrink together, so the file deleted is the one whose
    // report is dropped. With 10 reports the 2 oldest go and 8 are returned.
    while (reports.size() > kMaxReports) {
        fs::remove(kept.front(), ec);
        kept.erase(kept.begin());
        reports.erase(reports.begin());
    }
    return reports;
}

// Takes the bare name from Report::file. Errors are ignored, so removing a file that is already
// gone does nothing.
void NativeCrashHandler::Remove(const fs::path& dir, const std::string& file) {
    std::error_code ec;
    fs::remove(dir / file, ec);
}

}  // namespace shell
