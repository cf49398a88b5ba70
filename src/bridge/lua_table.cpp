/*
 * Carries out reads, writes, method calls and iteration on a Lua table that C++ holds through a
 * registry reference. The header's typed templates erase their arguments and end up here, where
 * the table is pushed from the registry, worked on and taken off the stack again. Access that
 * honours metatables goes through helper functions kept in the registry and run by CallProtected,
 * since a metamethod may raise an error; the raw forms use the Lua API directly. Members without
 * their own IsValid() test rely on their template having made it, because they dereference life_
 * at once.
 */
#include "bridge/lua_table.h"

#include <lua.hpp>

#include "bridge/call_support.h"
#include "bridge/stack_guard.h"
#include "bridge/vm_context.h"

namespace bridge {

namespace {

// Pushes t[key] (honouring metatables) through the VM's protected field read; throws LuaError.
void PushField(lua_State* L, const detail::VmLife& life, int tableRef,
               const detail::ErasedArg& key) {
    // From base up the stack holds handler, helper, table and key, and the call turns the last
    // three into the value. Removing base + 1 then drops the handler, leaving just the value for
    // the caller.
    const int base = lua_gettop(L);
    detail::PushHandler(L, life);
    lua_rawgeti(L, LUA_REGISTRYINDEX, detail::ContextOf(L)->getFieldRef);
    lua_rawgeti(L, LUA_REGISTRYINDEX, tableRef);
    detail::PushErased(L, key);
    detail::CallProtected(L, base, 2, 1);
    lua_remove(L, base + 1);
}

void PushName(lua_State* L, const void* name) {
    const auto* n = static_cast<const std::string_view*>(name);
    lua_pushlstring(L, n->data(), n->size());
}

}  // namespace

LuaTable LuaTable::FromStack(lua_State* L, int idx) {
    if (lua_type(L, idx) != LUA_TTABLE) return {};
    LuaRef r = Take(L, idx);
    LuaTable t;
    // LuaTable adds no fields to LuaRef, so moving into the base part transfers the whole
    // reference.
    static_cast<LuaRef&>(t) = std::move(r);
    return t;
}

std::size_t LuaTable::Length() const {
    if (!IsValid()) return 0;
    lua_State* L = life_->L;
    lua_rawgeti(L, LUA_REGISTRYINDEX, ref_);
    std::size_t n = lua_objlen(L, -1);
    lua_pop(L, 1);
    return n;
}

bool LuaTable::HasFunction(std::string_view name) const {
    if (!IsValid()) return false;
    lua_State* L = life_->L;
    StackGuard guard(L);
    PushField(L, *life_, ref_, detail::ErasedArg{&name, &PushName});
    // Only a real function counts: a table made callable by __call gives false, and
    // CallMethodErased skips it by the same test.
    bool is = lua_type(L, -1) == LUA_TFUNCTION;
    lua_pop(L, 1);
    return is;
}

void LuaTable::GetErased(const detail::ErasedArg& key, const detail::ErasedResult& value,
                         bool raw) const {
    lua_State* L = life_->L;
    StackGuard guard(L);
    if (raw) {
        lua_rawgeti(L, LUA_REGISTRYINDEX, ref_);
        detail::PushErased(L, key);
        lua_rawget(L, -2);
        detail::ReadErased(L, -1, value);
        lua_pop(L, 2);
    } else {
        PushField(L, *life_, ref_, key);
        detail::ReadErased(L, -1, value);
        lua_pop(L, 1);
    }
}

void LuaTable::SetErased(const detail::ErasedArg& key, const detail::ErasedArg& value,
                         bool raw) const {
    lua_State* L = life_->L;
    StackGuard guard(L);
    const int base = guard.Top();
    if (raw) {
        lua_rawgeti(L, LUA_REGISTRYINDEX, ref_);
        detail::PushErased(L, key);
        detail::PushErased(L, value);
        lua_rawset(L, -3);
        lua_pop(L, 1);
    } else {
        detail::PushHandler(L, *life_);
        lua_rawgeti(L, LUA_REGISTRYINDEX, detail::ContextOf(L)->setFieldRef);
        lua_rawgeti(L, LUA_REGISTRYINDEX, ref_);
        detail::PushErased(L, key);
        detail::PushErased(L, value);
        detail::CallProtected(L, base, 3, 0);
        lua_settop(L, base);
    }
}

void LuaTable::CallMethodErased(std::string_view name, const detail::ErasedArg* args, int nargs,
                                const detail::ErasedResult* results, int nresults) const {
    lua_State* L = life_->L;
    StackGuard guard(L);
    const int base = guard.Top();
    PushField(L, *life_, ref_, detail::ErasedArg{&name, &PushName});
    if (lua_type(L, -1) != LUA_TFUNCTION) {
        lua_settop(L, base);
        return;
    }
    detail::PushHandler(L, *life_);
    // PushField left the function at base + 1, so the handler must slip beneath it. With base 0
    // and two arguments the slots are handler 1, function 2, table as self 3, arguments 4 and 5;
    // the results start at slot 2, hence base + 2 below.
    lua_insert(L, base + 1);  // handler, function
    lua_rawgeti(L, LUA_REGISTRYINDEX, ref_);
    detail::PushErasedArgs(L, args, nargs, base);
    detail::CallProtected(L, base, nargs + 1, nresults);
    detail::ReadErasedResults(L, base + 2, results, nresults);
    lua_settop(L, base);
}

void LuaTable::ForEachErased(PairVisitor visit, void* context) const {
    if (!IsValid()) return;
    lua_State* L = life_->L;
    StackGuard guard(L);
    lua_rawgeti(L, LUA_REGISTRYINDEX, ref_);
    const int t = lua_gettop(L);
    lua_pushnil(L);
    while (lua_next(L, t) != 0) {
        LuaRef k = LuaRef::FromStack(L, -2);
        LuaRef v = LuaRef::FromStack(L, -1);
        // Pops only the value, because lua_next needs the key to find the next pair. The visitor
        // may change or clear existing fields but must not add new ones, which would break the
        // traversal.
        lua_pop(L, 1);
        visit(context, k, v);
    }
    lua_pop(L, 1);
}

}  // namespace bridge
