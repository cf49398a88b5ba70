/*
 * Carries each log line through one shared state: under its mutex to the tap and then to the
 * console and file sinks, and after the lock is released to the listeners. Each sink has a Folder
 * of its own, so the two can be in different runs of repeats. Lines from threads other than the
 * bound main thread wait in a queue that DeliverPending empties. The helpers that take a State
 * expect the caller to hold its mutex, which is not recursive, so a tap or console hook that logs
 * would lock up.
 */
#include "engine/log.h"

#include <pthread.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <system_error>
#include <unordered_set>
#include <utility>
#include <vector>

namespace engine {
namespace {

const char* Tag(LogType t) {
    switch (t) {
        case LogType::Error:
            return "E";
        case LogType::Assert:
            return "A";
        case LogType::Warning:
            return "W";
        case LogType::Log:
            return "I";
        case LogType::Exception:
            return "X";
    }
    return "?";
}

// Folds runs of identical lines for one sink, and remembers which stack traces it wrote in full.
// The caller holds the stream's lock.
struct Folder {
    static constexpr std::size_t kShownTraces = 256;

    bool has = false;
    LogType type = LogType::Log;
    std::string message;
    std::string stackTrace;
    // Counts only the lines held back, not the first one, which was written at once.
    long repeats = 0;

    // True when the line is a repeat of the previous one and must not be written now.
    bool Swallow(LogType t, const std::string& msg, const std::string& st) {
        // Without `has`, an empty first line of type Log would match the default values and be
        // swallowed.
        if (has && t == type && msg == message && st == stackTrace) {
            ++repeats;
            return true;
        }
        return false;
    }
    // Starts a new run and sets the count to 0, so TakeSummary has to come first or the old run's
    // repeats are lost.
    void Remember(LogType t, const std::string& msg, const std::string& st) {
        has = true;
        type = t;
        message = msg;
        stackTrace = st;
        repeats = 0;
    }
    // True when this message with this trace was written in full before (and so now goes out
    // without its trace); remembers it otherwise.
    bool SeenBefore(LogType t, const std::string& msg, const std::string& st) {
        // Without a trace there is nothing to shorten, and the line takes up none of the
        // remembered places.
        if (st.empty()) return false;
        const std::size_t key = std::hash<std::string>{}(st) ^
                                (std::hash<std::string>{}(msg)*31u + static_cast<std::size_t>(t));
        if (shown.count(key)) return true;
        shown.insert(key);
        // The deque holds the same keys as the set in order of arrival, so the 257th key pushes
        // out the first. Seeing a trace again does not renew its place; once pushed out, it is
        // written in full the next time.
        shownOrder.push_back(key);
        if (shownOrder.size() > kShownTraces) {
            shown.erase(shownOrder.front());
            shownOrder.pop_front();
        }
        return false;
    }
    std::unordered_set<std::size_t> shown;
    std::deque<std::size_t> shownOrder;

    // The summary line of the run that just ended, if it had repeats.
    std::optional<std::string> TakeSummary() {
        // A line logged four times gives "(repeated 3 times)" here. Only the count is cleared: the
        // line itself stays remembered, so the same line after a Flush is still held back and
        // counted from 1 again.
        if (!has || repeats == 0) return std::nullopt;
        std::string line = message + " (repeated " + std::to_string(repeats) +
                           (repeats == 1 ? " time)" : " times)");
        repeats = 0;
        return line;
    }
};

using ListenerList = std::vector<std::pair<Log::ListenerId, Log::Listener>>;

// A line of another thread waiting for the main thread's listeners.
struct PendingLine {
    // Already starts with the writing thread's name, because ThreadName answers only for the
    // thread that calls it.
    std::string message;
    std::string stackTrace;
    LogType type;
};

// The mutex guards every field except `enabled`, which is atomic so that Write can drop a line
// without taking the lock.
struct State {
    std::mutex mutex;
    // A published list is never changed; adding or removing a listener swaps in a new copy. Write
    // and DeliverPending can therefore walk their snapshot without the lock, even while a listener
    // adds or removes listeners.
    std::shared_ptr<const ListenerList> listeners = std::make_shared<ListenerList>();
    Log::ListenerId next = 1;
    std::atomic<bool> enabled{true};
    Log::Tap tap;

    std::optional<std::thread::id> mainThread;
    std::deque<PendingLine> pending;
    std::size_t droppedPending = 0;

    LogLevel consoleLevel = LogLevel::Info;
    ColourMode colourMode = ColourMode::Auto;
    // The Auto decision, made once per stream and mode: -1 not yet.
    int colourDecided = -1;
    std::FILE* console = nullptr;  // nullptr: stderr
    std::function<void()> beforeConsoleLine;
    Folder consoleFold;

    std::FILE* file = nullptr;
    std::filesystem::path filePath;
    Folder fileFold;
    // The date and time of the last whole second written, for the next line of the same second.
    std::time_t stampSecond = -1;
    char stampText[32] = {};

    ~State() {
        if (file) std::fclose(file);
    }
};

State& S() {
    // Leaked on purpose: log lines may be written from static destructors of other objects.
    static State* s = new State;
    return *s;
}

std::FILE* ConsoleStream(State& s) {
    return s.console ? s.console : stderr;
}

bool DecideColour(State& s) {
    switch (s.colourMode) {
        case ColourMode::Always:
            return true;
        case ColourMode::Never:
            return false;
        case ColourMode::Auto:
            break;
    }
    // Auto gives no colour to a stream set by SetConsoleStream; the terminal check below looks at
    // stderr alone.
    if (s.console) return false;
    const char* noColour = std::getenv("NO_COLOR");
    // An empty NO_COLOR counts as not set.
    if (noColour && *noColour) return false;
    const char* term = std::getenv("TERM");
    if (term && std::string_view(term) == "dumb") return false;
    return ::isatty(STDERR_FILENO) == 1;
}

// Decided once per stream and mode: the environment and the terminal do not change per line.
bool UseColour(State& s) {
    if (s.colourDecided < 0) s.colourDecided = DecideColour(s) ? 1 : 0;
    return s.colourDecided == 1;
}

// An empty string means the type has no colour; ConsoleLine tests its first character to decide
// whether to write the codes at all.
const char* ColourOf(LogType t) {
    switch (Log::LevelOf(t)) {
        case LogLevel::Error:
            return "\x1b[31m";
        case LogLevel::Warning:
            return "\x1b[33m";
        default:
            return "";
    }
}

void ConsoleLine(State& s, LogType type, const std::string& text, const std::string& stackTrace) {
    std::FILE* out = ConsoleStream(s);
    bool colour = UseColour(s) && *ColourOf(type);
    std::string line;
    if (colour) line += ColourOf(type);
    line += '[';
    line += Tag(type);
    line += "] ";
    line += text;
    if (!stackTrace.empty()) {
        line += '\n';
        line += stackTrace;
        // The trace was appended last, so this removes its own line end; the colour reset and the
        // one newline added below then close the text without a blank line.
        if (stackTrace.back() == '\n') line.pop_back();
    }
    if (colour) line += "\x1b[0m";
    line += '\n';
    // Runs before any byte of the line goes out, so the hook can finish what stands on the
    // terminal.
    if (s.beforeConsoleLine) s.beforeConsoleLine();
    std::fwrite(line.data(), 1, line.size(), out);
    std::fflush(out);
}

// "YYYY-MM-DD HH:MM:SS.mmm"; the date and time part is made once a second.
std::string Timestamp(State& s) {
    using namespace std::chrono;
    auto now = system_clock::now();
    std::time_t t = system_clock::to_time_t(now);
    // Local time conversion and formatting run only when the second changes; other lines reuse
    // stampText.
    if (t != s.stampSecond) {
        std::tm tm{};
        ::localtime_r(&t, &tm);
        std::strftime(s.stampText, sizeof s.stampText, "%Y-%m-%d %H:%M:%S", &tm);
        s.stampSecond = t;
    }
    const auto ms =
        static_cast<int>(duration_cast<milliseconds>(now.time_since_epoch()).count() % 1000);
    std::string out = s.stampText;
    out += '.';
    // Writes three digits with leading zeros: 56 ms gives 0, 5 and 6, so the stamp ends in ".056".
    out += static_cast<char>('0' + ms / 100);
    out += static_cast<char>('0' + ms / 10 % 10);
    out += static_cast<char>('0' + ms % 10);
    return out;
}

void FileLine(State& s, LogType type, const std::string& text, const std::string& stackTrace) {
    if (!s.file) return;
    std::string line = Timestamp(s);
    line += " [";
    line += Tag(type);
    line += "] ";
    line += text;
    line += '\n';
    if (!stackTrace.empty()) {
        line += stackTrace;
        // A trace with its own line end gets no second one, so the next entry starts on the very
        // next line.
        if (stackTrace.back() != '\n') line += '\n';
    }
    std::fwrite(line.data(), 1, line.size(), s.file);
    // Flushed per line so the file is complete up to a crash.
    std::fflush(s.file);
}

void FlushFolds(State& s) {
    if (auto summary = s.consoleFold.TakeSummary())
        ConsoleLine(s, s.consoleFold.type, *summary, {});
    if (auto summary = s.fileFold.TakeSummary()) FileLine(s, s.fileFold.type, *summary, {});
}

const char* const kTraceAbove = " (stack trace as above)";

// The order matters for each sink: Swallow compares with the previous line, TakeSummary closes
// that line's run, SeenBefore chooses the full or short form, and Remember comes last because it
// overwrites the previous line. With `console` false, the console's run is left as it was.
void ToSinks(State& s, LogType type, const std::string& msg, const std::string& st,
             bool console = true) {
    // A line below the threshold does not reach the console's fold, so it does not end a run
    // there. Two equal errors with an information line between them fold on a console set to
    // Error, while the file shows all three lines.
    if (console && Log::LevelOf(type) >= s.consoleLevel && s.consoleLevel != LogLevel::Off) {
        if (!s.consoleFold.Swallow(type, msg, st)) {
            // The fold still holds the previous line here, so the summary goes out under that
            // line's type, not the new one's.
            if (auto summary = s.consoleFold.TakeSummary())
                ConsoleLine(s, s.consoleFold.type, *summary, {});
            if (s.consoleFold.SeenBefore(type, msg, st))
                ConsoleLine(s, type, msg + kTraceAbove, {});
            else
                ConsoleLine(s, type, msg, st);
            s.consoleFold.Remember(type, msg, st);
        }
    }
    if (s.file && !s.fileFold.Swallow(type, msg, st)) {
        if (auto summary = s.fileFold.TakeSummary()) FileLine(s, s.fileFold.type, *summary, {});
        if (s.fileFold.SeenBefore(type, msg, st))
            FileLine(s, type, msg + kTraceAbove, {});
        else
            FileLine(s, type, msg, st);
        s.fileFold.Remember(type, msg, st);
    }
}

}  // namespace

LogLevel Log::LevelOf(LogType type) {
    switch (type) {
        case LogType::Log:
            return LogLevel::Info;
        case LogType::Warning:
            return LogLevel::Warning;
        case LogType::Error:
        case LogType::Assert:
        case LogType::Exception:
            return LogLevel::Error;
    }
    // Reached only by a value outside the enum; counted as an error, it still gets through when
    // the stream is switched off.
    return LogLevel::Error;
}

// Matches exact lower-case words, so "Warning" gives nullopt.
std::optional<LogLevel> Log::ParseLevel(std::string_view text) {
    if (text == "info") return LogLevel::Info;
    if (text == "warning" || text == "warn") return LogLevel::Warning;
    if (text == "error") return LogLevel::Error;
    if (text == "off" || text == "none") return LogLevel::Off;
    return std::nullopt;
}

// The sinks are served under the lock on the writing thread, the listeners after it on the main
// thread if one is bound. A line from another thread ends in the queue instead.
void Log::Write(LogType type, std::string_view message, std::string_view stackTrace) {
    State& s = S();
    // Tested before the strings are copied and the lock is taken, so a dropped line costs very
    // little.
    if (!s.enabled.load(std::memory_order_relaxed) && LevelOf(type) < LogLevel::Error) return;
    std::string msg(message), st(stackTrace);
    std::shared_ptr<const ListenerList> listeners;
    bool deliverFirst = false;
    {
        std::lock_guard lock(s.mutex);
        if (s.tap) s.tap(type, msg, st);
        ToSinks(s, type, msg, st);
        // With no listeners nothing is queued, so a listener added later does not receive earlier
        // lines.
        if (s.listeners->empty()) return;
        if (s.mainThread && *s.mainThread != std::this_thread::get_id()) {
            // The cap keeps memory bounded when the main thread stops delivering; further lines
            // are only counted, though the sinks above already have them.
            if (s.pending.size() >= kMaxPendingLines) {
                ++s.droppedPending;
            } else {
                s.pending.push_back({"[" + ThreadName() + "] " + msg, std::move(st), type});
            }
            return;
        }
        // Taken under the lock and used after it; a listener removed meanwhile by another thread
        // can still get this line.
        listeners = s.listeners;
        deliverFirst = !s.pending.empty() || s.droppedPending > 0;
    }
    // Older lines of other threads go first, so listeners see them before this one. Without a
    // bound main thread the call returns at once.
    if (deliverFirst) DeliverPending();
    for (auto& [id, listener] : *listeners) {
        try {
            listener(msg, st, type);
        } catch (...) {
            // A faulty listener must not take the stream (or the other listeners) down with it.
        }
    }
}

void Log::WriteToFile(LogType type, std::string_view message) {
    State& s = S();
    std::lock_guard lock(s.mutex);
    ToSinks(s, type, std::string(message), {}, false);
}

std::optional<std::thread::id> Log::BindMainThread() {
    State& s = S();
    std::lock_guard lock(s.mutex);
    auto previous = s.mainThread;
    s.mainThread = std::this_thread::get_id();
    return previous;
}

void Log::RestoreMainThread(std::optional<std::thread::id> previous) {
    // Has to run while this thread is still the main one, as DeliverPending does nothing
    // elsewhere, and before the lock below, which it takes itself.
    DeliverPending();
    State& s = S();
    std::lock_guard lock(s.mutex);
    s.mainThread = previous;
}

// Moves the queue out under the lock and calls the listeners without it, so they may log and other
// threads can go on queueing. What those add meanwhile waits for a later delivery.
void Log::DeliverPending() {
    State& s = S();
    std::deque<PendingLine> lines;
    std::size_t dropped = 0;
    std::shared_ptr<const ListenerList> listeners;
    {
        std::lock_guard lock(s.mutex);
        if (!s.mainThread || *s.mainThread != std::this_thread::get_id()) return;
        if (s.pending.empty() && s.droppedPending == 0) return;
        lines.swap(s.pending);
        // Cleared before the warning below, which goes through Write: a count still above 0 would
        // make Write call this method again.
        dropped = std::exchange(s.droppedPending, 0);
        listeners = s.listeners;
    }
    for (const PendingLine& line : lines) {
        for (auto& [id, listener] : *listeners) {
            try {
                listener(line.message, line.stackTrace, line.type);
            } catch (...) {
            }
        }
    }
    // Sent after the queued lines and as an ordinary warning, so the sinks record the loss as well
    // as the listeners.
    if (dropped > 0)
        Warning("Log: " + std::to_string(dropped) +
                " lines of other threads were not handed to the listeners (more than " +
                std::to_string(kMaxPendingLines) + " waited for the main thread)");
}

std::size_t Log::PendingCount() {
    State& s = S();
    std::lock_guard lock(s.mutex);
    return s.pending.size();
}

// Worked out on a thread's first call and kept for its lifetime, so a name given to the thread
// after that does not show.
std::string Log::ThreadName() {
    thread_local std::string cached;
    if (!cached.empty()) return cached;
    const auto tid = static_cast<long>(::syscall(SYS_gettid));
    char name[32] = {};
    if (::pthread_getname_np(::pthread_self(), name, sizeof name) != 0) name[0] = '\0';
    // A thread nobody named carries the process's name, which says nothing about it.
    std::string processName(program_invocation_short_name);
    // Linux keeps at most 15 characters of a thread's name, so the process name is cut to the same
    // length before comparing.
    processName = processName.substr(0, 15);
    // On Linux the first thread's id equals the process id. It is tested first, since that thread
    // normally carries the process's name and would otherwise become "thread-<id>".
    if (tid == static_cast<long>(::getpid()))
        cached = "main";
    else if (name[0] == '\0' || processName == name)
        cached = "thread-" + std::to_string(tid);
    else
        cached = name;
    return cached;
}

void Log::SetEnabled(bool enabled) {
    S().enabled.store(enabled, std::memory_order_relaxed);
}

bool Log::Enabled() {
    return S().enabled.load(std::memory_order_relaxed);
}

void Log::SetTap(Tap tap) {
    State& s = S();
    std::lock_guard lock(s.mutex);
    s.tap = std::move(tap);
}

Log::ListenerId Log::AddListener(Listener listener) {
    State& s = S();
    std::lock_guard lock(s.mutex);
    auto copy = std::make_shared<ListenerList>(*s.listeners);
    // Ids count up from 1 and are not reused, so an old id cannot remove a newer listener.
    auto id = s.next++;
    copy->emplace_back(id, std::move(listener));
    s.listeners = std::move(copy);
    return id;
}

void Log::RemoveListener(ListenerId id) {
    State& s = S();
    std::lock_guard lock(s.mutex);
    auto copy = std::make_shared<ListenerList>(*s.listeners);
    // An unknown id matches nothing and leaves the list's content as it was.
    std::erase_if(*copy, [id](const auto& entry) { return entry.first == id; });
    s.listeners = std::move(copy);
}

void Log::SetConsoleLevel(LogLevel level) {
    State& s = S();
    std::lock_guard lock(s.mutex);
    s.consoleLevel = level;
}

LogLevel Log::ConsoleLevel() {
    State& s = S();
    std::lock_guard lock(s.mutex);
    return s.consoleLevel;
}

void Log::SetConsoleColour(ColourMode mode) {
    State& s = S();
    std::lock_guard lock(s.mutex);
    s.colourMode = mode;
    // Makes the next console line decide again under the new mode.
    s.colourDecided = -1;
}

void Log::SetBeforeConsoleLine(std::function<void()> hook) {
    State& s = S();
    std::lock_guard lock(s.mutex);
    s.beforeConsoleLine = std::move(hook);
}

// The held-back count belongs to the old stream and is written there before the switch. The new
// stream starts with an empty fold, so its first line appears in full, with its trace. The old
// stream is not closed here.
void Log::SetConsoleStream(std::FILE* stream) {
    State& s = S();
    std::lock_guard lock(s.mutex);
    if (auto summary = s.consoleFold.TakeSummary())
        ConsoleLine(s, s.consoleFold.type, *summary, {});
    s.consoleFold = Folder{};
    s.console = stream;
    s.colourDecided = -1;
}

bool Log::OpenFile(const std::filesystem::path& file, std::string* error) {
    State& s = S();
    std::lock_guard lock(s.mutex);
    if (s.file) {
        if (auto summary = s.fileFold.TakeSummary()) FileLine(s, s.fileFold.type, *summary, {});
        std::fclose(s.file);
        s.file = nullptr;
    }
    // A fresh fold keeps a new file from pointing to a "stack trace as above" that stands only in
    // the old one.
    s.fileFold = Folder{};
    std::error_code ec;
    if (std::filesystem::exists(file, ec)) {
        auto previous = file;
        // For example, "shell.log" becomes "shell.1.log" in the same folder.
        previous.replace_filename(file.stem().string() + ".1" + file.extension().string());
        // The error code form does not throw, so a failed rename does not stop logging from
        // starting.
        std::filesystem::rename(file, previous, ec);
    }
    s.file = std::fopen(file.c_str(), "w");
    if (!s.file) {
        if (error) *error = "cannot open log file " + file.string() + ": " + std::strerror(errno);
        // The old file is closed by now, so FilePath has to give an empty path.
        s.filePath.clear();
        return false;
    }
    s.filePath = file;
    return true;
}

void Log::CloseFile() {
    State& s = S();
    std::lock_guard lock(s.mutex);
    if (!s.file) return;
    // The count has to go out while the file is still open; FileLine writes nothing once it is
    // null.
    if (auto summary = s.fileFold.TakeSummary()) FileLine(s, s.fileFold.type, *summary, {});
    std::fclose(s.file);
    s.file = nullptr;
    s.filePath.clear();
    s.fileFold = Folder{};
}

std::filesystem::path Log::FilePath() {
    State& s = S();
    std::lock_guard lock(s.mutex);
    return s.filePath;
}

void Log::Flush() {
    State& s = S();
    std::lock_guard lock(s.mutex);
    // Ends no run: the folds keep their last line, so more of the same is held back until the next
    // summary.
    FlushFolds(s);
    std::fflush(ConsoleStream(s));
    if (s.file) std::fflush(s.file);
}

}  // namespace engine
