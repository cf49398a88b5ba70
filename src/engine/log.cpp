#include "engine/log.h"

#include <cstdio>
#include <map>
#include <mutex>

namespace engine {
namespace {
struct State {
    std::mutex mutex;
    std::map<Log::ListenerId, Log::Listener> listeners;
    Log::ListenerId next = 1;
};
State& S() {
    static State s;
    return s;
}
const char* Tag(LogType t) {
    switch (t) {
        case LogType::Error: return "E";
        case LogType::Assert: return "A";
        case LogType::Warning: return "W";
        case LogType::Log: return "I";
        case LogType::Exception: return "X";
    }
    return "?";
}
}  // namespace

void Log::Write(LogType type, std::string_view message, std::string_view stackTrace) {
    std::map<ListenerId, Listener> copy;
    {
        std::lock_guard lock(S().mutex);
        copy = S().listeners;
    }
    std::string msg(message), st(stackTrace);
    std::fprintf(stderr, "[%s] %s\n", Tag(type), msg.c_str());
    if (!st.empty()) std::fprintf(stderr, "%s\n", st.c_str());
    for (auto& [id, l] : copy) l(msg, st, type);
}

Log::ListenerId Log::AddListener(Listener listener) {
    std::lock_guard lock(S().mutex);
    auto id = S().next++;
    S().listeners[id] = std::move(listener);
    return id;
}

void Log::RemoveListener(ListenerId id) {
    std::lock_guard lock(S().mutex);
    S().listeners.erase(id);
}

}  // namespace engine
