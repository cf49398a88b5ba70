#pragma once
// The engine's log stream: every log line of the shell goes through here. Listeners see every
// message with its stack trace and type; sinks (console, file) write them out.
//
// Sinks fold a run of identical lines (same type, message and stack trace): the first one is
// written at once, the repeats are held back and written as one line ending in
// "(repeated N times)" (N counting the repeats, "1 time" for one) when the run ends, on Flush,
// or when the sink closes. So a message logged every frame costs two lines, not thousands.
// Listeners are never folded: they see every message.
//
// The file sink writes everything regardless of the console threshold. Opening it moves the
// previous run's file aside to "<name>.1<ext>" (one previous run kept), so each run starts a
// fresh file and a crash of the last run can still be read after a restart.
//
// Every operation is thread-safe. Listeners are called on the writing thread, outside the
// stream's lock, so a listener may itself log.

#include <cstdio>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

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
