#pragma once
// The C-function boundary of the bridge, and the one place it raises Lua errors. Every C
// function the bridge hands to Lua runs its body through Protect. Bound code reports a failure
// by throwing; Protect catches the exception, copies its message into the VM's context, leaves
// the catch block, and only then raises the Lua error, from a frame that holds no C++ object
// with a destructor. So no C++ exception is live and no destructor is skipped while Lua
// unwinds, whatever way the Lua build unwinds.

#include <exception>

#include <lua.hpp>

#include "bridge/script_error.h"

namespace bridge::detail {

// Copies the message of a caught exception into the VM's context; never throws.
void KeepError(lua_State* L, const char* message, bool atScriptPosition) noexcept;
// Raises the kept message as a Lua error, after the calling script's position when asked.
[[noreturn]] void RaiseKeptError(lua_State* L);

// Runs the body of a bound C function (it returns the number of results it pushed). Lua errors
// raised inside the body by the Lua API pass through untouched.
template <class F>
[[gnu::always_inline]] inline int Protect(lua_State* L, F&& body) {
    try {
        return body();
    } catch (const ScriptError& e) {
        KeepError(L, e.what(), true);
    } catch (const std::exception& e) {
        KeepError(L, e.what(), false);
    }
    RaiseKeptError(L);
}

// Throw ScriptError for the running bound function: "bad argument #n to 'name' (expected
// expected, got actual)", "bad argument #n to 'name' (detail)", "object was destroyed".
[[noreturn]] void ArgError(lua_State* L, int idx, const char* expected);
[[noreturn]] void ArgErrorDetail(lua_State* L, int idx, const char* detail);
[[noreturn]] void RaiseDestroyed(lua_State* L);

}  // namespace bridge::detail
