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

namespace {

// A call made while another runs on the caller thread: the general path copes with that.
[[gnu::noinline]] void CallNested(detail::VmLife& life, int ref, const detail::ErasedArg* args,
                                  int nargs, const detail::ErasedResult* results, int nresults) {
    detail::CallOnCaller(
        life,
        [](lua_State* T, const void* r) {
            lua_rawgeti(T, LUA_REGISTRYINDEX, *static_cast<const int*>(r));
        },
        &ref, args, nargs, results, nresults);
}

[[gnu::noinline]] void PushArgs(lua_State* T, const detail::ErasedArg* args, int nargs) {
    detail::PushErasedArgs(T, args, nargs, 1);
}

[[gnu::noinline]] void ReadResults(lua_State* T, const detail::ErasedResult* results,
                                   int nresults) {
    try {
        detail::ReadErasedResults(T, 2, results, nresults);
    } catch (...) {
        lua_settop(T, 1);
        throw;
    }
}

}  // namespace

void LuaFunction::CallErased(const detail::ErasedArg* args, int nargs,
                             const detail::ErasedResult* results, int nresults) const {
    if (!life_ || !life_->alive || ref_ == detail::kNilRef || ref_ == detail::kNoRef) [[unlikely]]
        return;
    detail::VmLife& life = *life_;
    if (life.callerDepth > 0) [[unlikely]] {
        CallNested(life, ref_, args, nargs, results, nresults);
        return;
    }
    // The hot path of every callback: the idle caller thread holds just the message handler,
    // in slot 1, so the call needs no handler push and no height bookkeeping. One number in
    // and one number out, the commonest shapes, skip the loops.
    lua_State* T = life.caller;
    lua_rawgeti(T, LUA_REGISTRYINDEX, ref_);
    if (nargs == 1 && args->push == nullptr)
        lua_pushnumber(T, args->number);
    else if (nargs > 0)
        PushArgs(T, args, nargs);
    ++life.callerDepth;
    const int status = lua_pcall(T, nargs, nresults, 1);
    --life.callerDepth;
    if (status != 0) [[unlikely]]
        detail::ThrowCallError(T, status, 1);
    if (nresults == 1 && results->read == nullptr)
        *static_cast<double*>(results->out) = lua_tonumber(T, 2);
    else if (nresults > 0)
        ReadResults(T, results, nresults);
    lua_settop(T, 1);
}

double LuaFunction::CallNumber(double arg) const {
    if (!life_ || !life_->alive || ref_ == detail::kNilRef || ref_ == detail::kNoRef) [[unlikely]]
        return 0;
    detail::VmLife& life = *life_;
    double result = 0;
    if (life.callerDepth > 0) [[unlikely]] {
        const detail::ErasedArg in{nullptr, nullptr, arg};
        const detail::ErasedResult out{&result, nullptr};
        CallNested(life, ref_, &in, 1, &out, 1);
        return result;
    }
    // As in CallErased, without building the argument and result slots.
    lua_State* T = life.caller;
    lua_rawgeti(T, LUA_REGISTRYINDEX, ref_);
    lua_pushnumber(T, arg);
    ++life.callerDepth;
    const int status = lua_pcall(T, 1, 1, 1);
    --life.callerDepth;
    if (status != 0) [[unlikely]]
        detail::ThrowCallError(T, status, 1);
    result = lua_tonumber(T, 2);
    lua_settop(T, 1);
    return result;
}

}  // namespace bridge
