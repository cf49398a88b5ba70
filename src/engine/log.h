#pragma once
// The engine's log stream: every log line of the shell goes through here. Listeners see every
// message with its stack trace and type; sinks (console, file) write them out.
//
// Sinks fold a run of identical lines (same type, message and stack trace): the first one is
// written at once, the repeats are held back and written as one line ending in
// "(repeated N times)" (N counting the repeats, "1 time" for one) when the run ends, on Flush,
// or when the sink closes. So a message logged every frame costs two lines, not thousands. A
// stack trace is written out once per sink: the same message with the same trace later, after
// other lines, is written as the message followed by "(stack trace as above)" (the last 256
// such traces are remembered). Listeners are never folded: they see every message.
//
// The file sink writes everything regardless of the console threshold. Opening it moves the
// previous run's file aside to "<name>.1<ext>" (one previous run kept), so each run starts a
// fresh file and a crash of the last run can still be read after a restart.
//
// Every operation is thread-safe. Listeners are called outside the stream's lock, so a
// listener may itself log. Once a frame loop has bound the main thread (BindMainThread, done by
// engine::Runtime), listeners are called on the main thread only: a line written by another
// thread reaches the sinks at once but waits for its listeners in a queue, which the frame loop
// empties at the start of the next frame (DeliverPending) and any line the main thread writes
// empties first, so listeners see lines in the order they were written. Such a line's message
// starts with its thread's name in brackets ("[pool-2] ..."). Without a bound main thread
// listeners are called on the writing thread.
//
// The stream can be switched off (SetEnabled(false), the game's switch for devices that are not
// test devices): information and warning lines are then dropped everywhere, while errors,
// exceptions and assertions still reach the sinks and listeners, so the crash capture keeps
// seeing what it exists for.

#include <cstdio>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <thread>

namespace engine {

// Same numeric order as the log types scripts and log viewers know.
enum class LogType { Error = 0, Assert = 1, Warning = 2, Log = 3, Exception = 4 };

// Console threshold: a line reaches the console when its level is at least this one.
enum class LogLevel { Info = 0, Warning = 1, Error = 2, Off = 3 };

enum class ColourMode { Auto, Always, Never };

class Log {
  public:
    using Listener = std::function<void(const std::string& message, const std::string& stackTrace,
                                        LogType type)>;
    using ListenerId = int;

    static void Info(std::string_view message) { Write(LogType::Log, message); }
    static void Warning(std::string_view message) { Write(LogType::Warning, message); }
    static void Error(std::string_view message) { Write(LogType::Error, message); }
    static void Exception(std::string_view message, std::string_view stackTrace = {}) {
        Write(LogType::Exception, message, stackTrace);
    }
    static void Assert(std::string_view message, std::string_view stackTrace = {}) {
        Write(LogType::Assert, message, stackTrace);
    }
    static void Write(LogType type, std::string_view message, std::string_view stackTrace = {});
    // A line for the file sink alone: for what the console already shows in a form of its own
    // (the loading screen's status lines, mirrored on the terminal). Listeners do not see it.
    static void WriteToFile(LogType type, std::string_view message);

    static ListenerId AddListener(Listener listener);
    static void RemoveListener(ListenerId id);

    // Makes the calling thread the one listeners are called on; returns the previous main
    // thread (none: listeners ran on the writing thread) for RestoreMainThread.
    static std::optional<std::thread::id> BindMainThread();
    // Delivers what is pending, then puts back the main thread BindMainThread returned.
    static void RestoreMainThread(std::optional<std::thread::id> previous);
    // On the main thread: hands the queued lines of other threads to the listeners, in order.
    // Elsewhere it does nothing.
    static void DeliverPending();
    // Lines of other threads waiting for the main thread, at most this many; beyond it they
    // are counted and the count is delivered as one warning line with the next delivery.
    static constexpr std::size_t kMaxPendingLines = 10000;
    static std::size_t PendingCount();

    // The calling thread's name as log lines show it: the name the OS knows it by, or
    // "thread-<id>" for a thread that never got its own.
    static std::string ThreadName();

    static void SetEnabled(bool enabled);
    static bool Enabled();

    // Called for every line that passes the switch, at write time on the writing thread and
    // under the stream's lock, before the sinks: it must neither log nor block. For a crash
    // recorder that must keep the very last lines; an empty function removes it.
    using Tap =
        std::function<void(LogType type, std::string_view message, std::string_view stackTrace)>;
    static void SetTap(Tap tap);

    // The level a type counts as for thresholds (Exception and Assert count as errors).
    static LogLevel LevelOf(LogType type);
    // "info", "warning", "error", "off" (also "warn", "none"); nullopt for anything else.
    static std::optional<LogLevel> ParseLevel(std::string_view text);

    static void SetConsoleLevel(LogLevel level);
    static LogLevel ConsoleLevel();
    // Auto colours only when stderr is a terminal and NO_COLOR is not set.
    static void SetConsoleColour(ColourMode mode);
    // Where console lines go; nullptr restores stderr. Tests point it at a temporary file.
    static void SetConsoleStream(std::FILE* stream);
    // Called just before a line reaches the console (under the log's lock, so it must not
    // log), e.g. to end a progress line redrawn in place; an empty function removes it.
    static void SetBeforeConsoleLine(std::function<void()> hook);

    // Opens (truncating) the file sink, keeping the previous file as "<stem>.1<ext>". Returns
    // false, with the reason in *error, when the file cannot be opened; the console goes on.
    static bool OpenFile(const std::filesystem::path& file, std::string* error = nullptr);
    static void CloseFile();
    static std::filesystem::path FilePath();

    // Writes out pending fold counts and flushes both sinks.
    static void Flush();
};

}  // namespace engine
