#pragma once
// The frame loop's exception reporter for a shell with scripts: a script error that escapes a
// component step or routine is logged as an exception with its Lua traceback, other faults
// with their message; either way the frame goes on.

#include <exception>
#include <string>

namespace engine {
class Runtime;
}

namespace shell {

class LuaExceptionReporter {
  public:
    // Installs the reporter on the runtime (replacing the engine's default one).
    static void Install(engine::Runtime& runtime);
    // Logs one escaped exception: Log::Exception with the message, and as its stack trace the
    // Lua traceback (if any) followed by "at <where>".
    static void Report(std::exception_ptr error, const std::string& where);
};

}  // namespace shell
