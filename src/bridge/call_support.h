#pragma once
// The few steps every call from C++ into Lua shares: a message handler that records the
// traceback, a protected call, and turning a failure into bridge::LuaError.

#include <lua.hpp>

#include "bridge/vm_life.h"

namespace bridge::detail {

// Throws LuaError for the error object left by a failed lua_pcall; leaves the stack at `base`.
[[noreturn]] void ThrowCallError(lua_State* L, int status, int base);

// Pushes the message handler; the protected call uses slot base + 1.
inline void PushHandler(lua_State* L, const VmLife& life) {
    lua_rawgeti(L, LUA_REGISTRYINDEX, life.tracebackRef);
}

// Calls the function and arguments above the handler at base + 1.
inline void CallProtected(lua_State* L, int base, int nargs, int nresults) {
    int status = lua_pcall(L, nargs, nresults, base + 1);
    if (status != 0) ThrowCallError(L, status, base);
}

}  // namespace bridge::detail
