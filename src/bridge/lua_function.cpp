#include "bridge/lua_function.h"

#include <lua.hpp>

#include "bridge/call_support.h"

namespace bridge {

LuaFunction LuaFunction::FromStack(lua_State* L, int idx) {
    if (lua_type(L, idx) != LUA_TFUNCTION) return {};
    LuaRef r = Take(L, idx);
    LuaFunction f;
    static_cast<LuaRef&>(f) = std::move(r);
    return f;
}

void LuaFunction::CallErased(const detail::ErasedArg* args, int nargs,
                             const detail::ErasedResult* results, int nresults) const {
    detail::VmLife& life = *life_;
    if (life.callerDepth > 0) {
        // Another call is running on the caller thread; the general path copes with that.
        const int ref = ref_;
        detail::CallOnCaller(
            life,
            [](lua_State* T, const void* r) {
                lua_rawgeti(T, LUA_REGISTRYINDEX, *static_cast<const int*>(r));
            },
            &ref, args, nargs, results, nresults);
        return;
    }
    // The hot path of every callback: the idle caller thread holds just the message handler,
    // in slot 1, so the call needs no handler push and no height bookkeeping.
    lua_State* T = life.caller;
    lua_rawgeti(T, LUA_REGISTRYINDEX, ref_);
    detail::PushErasedArgs(T, args, nargs, 1);
    ++life.callerDepth;
    const int status = lua_pcall(T, nargs, nresults, 1);
    --life.callerDepth;
    if (status != 0) detail::ThrowCallError(T, status, 1);
    try {
        detail::ReadErasedResults(T, 2, results, nresults);
    } catch (...) {
        lua_settop(T, 1);
        throw;
    }
    lua_settop(T, 1);
}

}  // namespace bridge
