#pragma once
// The few steps every call from C++ into Lua shares: a message handler that records the
// traceback, a protected call, and turning a failure into bridge::LuaError.

#include <lua.hpp>

#include "bridge/erased_convert.h"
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

inline void PushErased(lua_State* L, const ErasedArg& arg) {
    if (arg.push == nullptr)
        lua_pushnumber(L, arg.number);
    else
        arg.push(L, arg.value);
}
inline void ReadErased(lua_State* L, int idx, const ErasedResult& result) {
    if (result.read == nullptr)
        *static_cast<double*>(result.out) = lua_tonumber(L, idx);
    else
        result.read(L, idx, result.out);
}

// Pushes the arguments of a call; if one throws (an unbound class), restores the stack to
// `base` and rethrows.
inline void PushErasedArgs(lua_State* L, const ErasedArg* args, int nargs, int base) {
    try {
        for (int i = 0; i < nargs; ++i) PushErased(L, args[i]);
    } catch (...) {
        lua_settop(L, base);
        throw;
    }
}
// Reads nresults values from slot `first` on.
inline void ReadErasedResults(lua_State* L, int first, const ErasedResult* results, int nresults) {
    for (int i = 0; i < nresults; ++i) ReadErased(L, first + i, results[i]);
}

// Runs a function on the VM's caller thread (see VmLife): `push` pushes the function, then the
// arguments follow; the results are read and the thread's stack left as it was. A script
// error comes out as LuaError.
void CallOnCaller(VmLife& life, void (*push)(lua_State*, const void*), const void* function,
                  const ErasedArg* args, int nargs, const ErasedResult* results, int nresults);

}  // namespace bridge::detail
