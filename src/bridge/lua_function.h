#pragma once
// A Lua function held by C++: timers, click lists and every other script callback. Calling it
// runs the function in a protected call; a script error comes out as bridge::LuaError. Once the
// VM is disposed a call does nothing and returns the result type's empty value.

#include <functional>
#include <utility>

#include "bridge/call_support.h"
#include "bridge/convert.h"
#include "bridge/lua_ref.h"
#include "bridge/stack_guard.h"

namespace bridge {

class LuaFunction : public LuaRef {
  public:
    LuaFunction() = default;

    // The function at idx; anything else gives an empty reference.
    static LuaFunction FromStack(lua_State* L, int idx);

    // Calls with the arguments converted by Convert<T>; R may be void, a type, or a std::tuple
    // for several results. Results are read leniently (see convert.h).
    template <class R = void, class... A>
    [[gnu::always_inline]] inline R Call(A&&... args) const;

    template <class... A>
    void operator()(A&&... args) const {
        Call<void>(std::forward<A>(args)...);
    }

    // A C++ callback of any signature that calls this function (the delegate factory).
    template <class Sig>
    std::function<Sig> Delegate() const;

  private:
    using LuaRef::LuaRef;
    template <class Sig>
    struct DelegateMaker;
};

namespace detail {

// Pops n values when it goes out of scope, also when reading a result throws.
struct PopOnExit {
    lua_State* L;
    int n;
    ~PopOnExit() { lua_pop(L, n); }
};

// Pushes call arguments; if one throws (an unbound class), pops what this call pushed
// (`pushed` values were already there for it) and rethrows.
template <class... A>
void PushCallArgs(lua_State* L, int pushed, A&&... args) {
    try {
        ((PushArg(L, std::forward<A>(args)), ++pushed), ...);
    } catch (...) {
        lua_pop(L, pushed);
        throw;
    }
}

}  // namespace detail

// The hot path of every callback. It runs on the VM's caller thread, whose first slot holds
// the message handler, so it pushes only the function and its arguments.
template <class R, class... A>
R LuaFunction::Call(A&&... args) const {
    if (!IsValid()) {
        if constexpr (std::is_void_v<R>)
            return;
        else
            return R{};
    }
    lua_State* T = life_->caller;
#ifndef NDEBUG
    StackGuard guard(T);
#endif
    constexpr int nargs = static_cast<int>(sizeof...(A));
    constexpr int nres = ResultCount<R>();
    lua_rawgeti(T, LUA_REGISTRYINDEX, ref_);
    detail::PushCallArgs(T, 1, std::forward<A>(args)...);
    const int status = lua_pcall(T, nargs, nres, 1);
    if (status != 0) detail::ThrowCallError(T, status, lua_gettop(T) - 1);
    detail::PopOnExit pop{T, nres};
    if constexpr (!std::is_void_v<R>) return detail::ReadResult<R>(T, -nres);
}

template <class R, class... A>
struct LuaFunction::DelegateMaker<R(A...)> {
    static std::function<R(A...)> Make(const LuaFunction& f) {
        return [f](A... args) -> R { return f.Call<R>(std::forward<A>(args)...); };
    }
};

template <class Sig>
std::function<Sig> LuaFunction::Delegate() const {
    if (!IsValid()) return {};
    return DelegateMaker<Sig>::Make(*this);
}

template <>
struct Convert<LuaFunction> {
    static void Push(lua_State* L, const LuaFunction& f) { f.Push(L); }
    static LuaFunction Check(lua_State* L, int idx) {
        int t = lua_type(L, idx);
        if (t != LUA_TFUNCTION && t != LUA_TNIL && t != LUA_TNONE)
            detail::ArgError(L, idx, "function");
        return LuaFunction::FromStack(L, idx);
    }
    static bool Is(lua_State* L, int idx) {
        int t = lua_type(L, idx);
        return t == LUA_TFUNCTION || t == LUA_TNIL;
    }
    static std::optional<LuaFunction> Read(lua_State* L, int idx) {
        int t = lua_type(L, idx);
        if (t != LUA_TFUNCTION && t != LUA_TNIL && t != LUA_TNONE) return std::nullopt;
        return LuaFunction::FromStack(L, idx);
    }
    static const char* Name(lua_State*) { return "function"; }
};

}  // namespace bridge
