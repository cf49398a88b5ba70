/*
 * Turns an escaped exception into a log entry by rethrowing it and sorting it by type. The pointer
 * passed to Report must not be null.
 */
#include "scripting/lua_exception_reporter.h"

#include "bridge/lua_error.h"
#include "engine/log.h"
#include "engine/runtime.h"

namespace shell {

void LuaExceptionReporter::Install(engine::Runtime& runtime) {
    runtime.SetExceptionReporter(&Report);
}

void LuaExceptionReporter::Report(std::exception_ptr error, const std::string& where) {
    std::string message;
    std::string stack;
    try {
        std::rethrow_exception(error);
    } catch (const bridge::LuaError& e) {
        message = e.Message();
        stack = e.Traceback();
    } catch (const std::exception& e) {
        message = e.what();
    } catch (...) {
        message = "unknown exception";
    }
    // With where "Start" an empty stack becomes "at Start"; after a traceback it goes on a new
    // line.
    if (!where.empty()) stack += (stack.empty() ? "at " : "\nat ") + where;
    engine::Log::Exception(message, stack);
}

}  // namespace shell
