#pragma once
// The engine's log stream: every log line of the shell goes through here. Listeners see every
// message with its stack trace and type; sinks (console, file) write them out.

#include <functional>
#include <string>
#include <string_view>

namespace engine {

// Same numeric order as the log types scripts and log viewers know.
enum class LogType { Error = 0, Assert = 1, Warning = 2, Log = 3, Exception = 4 };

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
    static void Write(LogType type, std::string_view message, std::string_view stackTrace = {});

    static ListenerId AddListener(Listener listener);
    static void RemoveListener(ListenerId id);
};

}  // namespace engine
