#pragma once
// A Lua table held by C++: script procedure objects, view instances, parameter tables. Get and
// Set honour metatables (so inherited fields are found) inside a protected call; the Raw forms
// do not. Inert once the VM is disposed: reads give empty values, writes and calls do nothing.

#include <string_view>
#include <utility>

#include "bridge/call_support.h"
#include "bridge/convert.h"
#include "bridge/lua_ref.h"
#include "bridge/stack_guard.h"

namespace bridge {

class LuaTable : public LuaRef {
  public:
    LuaTable() = default;

    // The table at idx; anything else gives an empty reference.
    static LuaTable FromStack(lua_State* L, int idx);

    template <class V = LuaRef, class K>
    V Get(const K& key) const;
    template <class K, class V>
    void Set(const K& key, V&& value) const;
    template <class V = LuaRef, class K>
    V RawGet(const K& key) const;
    template <class K, class V>
    void RawSet(const K& key, V&& value) const;

    // The raw length (#t without __len).
    std::size_t Length() const;

    // Whether t[name] (metatables honoured) is a function.
    bool HasFunction(std::string_view name) const;
    // Calls t[name](t, args...) when t[name] is a function; otherwise does nothing and returns
    // R's empty value. Script errors come out as LuaError.
    template <class R = void, class... A>
    R CallMethod(std::string_view name, A&&... args) const;

    // Calls f(key, value) for every pair (raw iteration, order unspecified).
    template <class F>
    void ForEach(F&& f) const;

  private:
    using LuaRef::LuaRef;
    // Pushes t[key] (honouring metatables) through a protected call; throws LuaError.
    template <class K>
    void PushField(lua_State* L, const K& key) const;
};

namespace detail {
// The protected field access helpers of the VM, by registry reference.
int GetFieldHelperRef(lua_State* L);
int SetFieldHelperRef(lua_State* L);
}  // namespace detail

template <class K>
void LuaTable::PushField(lua_State* L, const K& key) const {
    const int base = lua_gettop(L);
    detail::PushHandler(L, *life_);
    lua_rawgeti(L, LUA_REGISTRYINDEX, detail::GetFieldHelperRef(L));
    lua_rawgeti(L, LUA_REGISTRYINDEX, ref_);
    PushArg(L, key);
    detail::CallProtected(L, base, 2, 1);
    lua_remove(L, base + 1);
}

template <class V, class K>
V LuaTable::Get(const K& key) const {
    if (!IsValid()) return V{};
    lua_State* L = life_->L;
    StackGuard guard(L);
    PushField(L, key);
    V v = detail::ReadResult<V>(L, -1);
    lua_pop(L, 1);
    return v;
}

template <class K, class V>
void LuaTable::Set(const K& key, V&& value) const {
    if (!IsValid()) return;
    lua_State* L = life_->L;
    StackGuard guard(L);
    const int base = guard.Top();
    detail::PushHandler(L, *life_);
    lua_rawgeti(L, LUA_REGISTRYINDEX, detail::SetFieldHelperRef(L));
    lua_rawgeti(L, LUA_REGISTRYINDEX, ref_);
    PushArg(L, key);
    PushArg(L, std::forward<V>(value));
    detail::CallProtected(L, base, 3, 0);
    lua_settop(L, base);
}

template <class V, class K>
V LuaTable::RawGet(const K& key) const {
    if (!IsValid()) return V{};
    lua_State* L = life_->L;
    StackGuard guard(L);
    lua_rawgeti(L, LUA_REGISTRYINDEX, ref_);
    PushArg(L, key);
    lua_rawget(L, -2);
    V v = detail::ReadResult<V>(L, -1);
    lua_pop(L, 2);
    return v;
}

template <class K, class V>
void LuaTable::RawSet(const K& key, V&& value) const {
    if (!IsValid()) return;
    lua_State* L = life_->L;
    StackGuard guard(L);
    lua_rawgeti(L, LUA_REGISTRYINDEX, ref_);
    PushArg(L, key);
    PushArg(L, std::forward<V>(value));
    lua_rawset(L, -3);
    lua_pop(L, 1);
}

template <class R, class... A>
R LuaTable::CallMethod(std::string_view name, A&&... args) const {
    if (!IsValid()) {
        if constexpr (std::is_void_v<R>)
            return;
        else
            return R{};
    }
    lua_State* L = life_->L;
    StackGuard guard(L);
    const int base = guard.Top();
    PushField(L, name);
    if (lua_type(L, -1) != LUA_TFUNCTION) {
        lua_settop(L, base);
        if constexpr (std::is_void_v<R>)
            return;
        else
            return R{};
    }
    detail::PushHandler(L, *life_);
    lua_insert(L, base + 1);  // handler, function
    lua_rawgeti(L, LUA_REGISTRYINDEX, ref_);
    (PushArg(L, std::forward<A>(args)), ...);
    detail::CallProtected(L, base, static_cast<int>(sizeof...(A)) + 1, ResultCount<R>());
    if constexpr (std::is_void_v<R>) {
        lua_settop(L, base);
    } else {
        R r = detail::ReadResult<R>(L, base + 2);
        lua_settop(L, base);
        return r;
    }
}

template <class F>
void LuaTable::ForEach(F&& f) const {
    if (!IsValid()) return;
    lua_State* L = life_->L;
    StackGuard guard(L);
    lua_rawgeti(L, LUA_REGISTRYINDEX, ref_);
    const int t = lua_gettop(L);
    lua_pushnil(L);
    while (lua_next(L, t) != 0) {
        LuaRef k = LuaRef::FromStack(L, -2);
        LuaRef v = LuaRef::FromStack(L, -1);
        lua_pop(L, 1);
        f(k, v);
    }
    lua_pop(L, 1);
}

template <>
struct Convert<LuaTable> {
    static void Push(lua_State* L, const LuaTable& t) { t.Push(L); }
    static LuaTable Check(lua_State* L, int idx) {
        int t = lua_type(L, idx);
        if (t != LUA_TTABLE && t != LUA_TNIL && t != LUA_TNONE) detail::ArgError(L, idx, "table");
        return LuaTable::FromStack(L, idx);
    }
    static bool Is(lua_State* L, int idx) {
        int t = lua_type(L, idx);
        return t == LUA_TTABLE || t == LUA_TNIL;
    }
    static std::optional<LuaTable> Read(lua_State* L, int idx) {
        int t = lua_type(L, idx);
        if (t != LUA_TTABLE && t != LUA_TNIL && t != LUA_TNONE) return std::nullopt;
        return LuaTable::FromStack(L, idx);
    }
    static const char* Name(lua_State*) { return "table"; }
};

}  // namespace bridge
