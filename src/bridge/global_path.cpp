/*
 * Walks dotted names through nested Lua tables, holding one value on the stack between steps. Each
 * step swaps the current table for one of its fields, and the full walk repeats this until the
 * last part. The parent lookup runs the same walk on everything before the last dot and returns
 * the rest as a view into the caller's string.
 */
#include "bridge/global_path.h"

namespace bridge::detail {

namespace {

// Replaces the table on top of the stack with its field `part`.
void Step(lua_State* L, std::string_view part, PathAccess access) {
    lua_pushlstring(L, part.data(), part.size());
    if (access == PathAccess::Honour)
        lua_gettable(L, -2);
    else
        lua_rawget(L, -2);
    // A non-table value already in the field is overwritten, even at the last part.
    if (access == PathAccess::RawCreate && lua_type(L, -1) != LUA_TTABLE) {
        lua_pop(L, 1);
        lua_newtable(L);
        lua_pushlstring(L, part.data(), part.size());
        lua_pushvalue(L, -2);
        // The stack is now parent, new table, key, table copy, so the parent is at -4.
        lua_rawset(L, -4);
    }
    lua_remove(L, -2);
}

}  // namespace

void PushPath(lua_State* L, std::string_view path, PathAccess access) {
    lua_pushvalue(L, LUA_GLOBALSINDEX);
    std::size_t start = 0;
    for (;;) {
        const std::size_t dot = path.find('.', start);
        Step(L,
             path.substr(start,
                         dot == std::string_view::npos ? std::string_view::npos : dot - start),
             access);
        if (dot == std::string_view::npos) return;
        // A raw read needs a table, so the walk stops here.
        if (lua_type(L, -1) != LUA_TTABLE) {
            lua_pop(L, 1);
            lua_pushnil(L);
            return;
        }
        start = dot + 1;
    }
}

std::optional<std::string_view> PushParentOf(lua_State* L, std::string_view path,
                                             PathAccess access) {
    const std::size_t dot = path.rfind('.');
    if (dot == std::string_view::npos) {
        lua_pushvalue(L, LUA_GLOBALSINDEX);
        return path;
    }
    PushPath(L, path.substr(0, dot), access);
    if (lua_type(L, -1) != LUA_TTABLE) {
        lua_pop(L, 1);
        return std::nullopt;
    }
    return path.substr(dot + 1);
}

}  // namespace bridge::detail
