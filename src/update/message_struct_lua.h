#pragma once
// How an update message crosses into the scripts: the table {e = <number>, param = {...}}, and
// such a table read back (a script raising a message itself). Included where a MessageStruct is
// put into a ScriptValue (ScriptValue::Of) or bound.

#include <lua.hpp>

#include <optional>

#include "bridge/convert.h"
#include "core/script_value.h"
#include "update/message_struct.h"

namespace bridge {

template <>
struct Convert<shell::MessageStruct> {
    static void Push(lua_State* L, const shell::MessageStruct& m) {
        lua_createtable(L, 0, 2);
        lua_pushinteger(L, static_cast<lua_Integer>(m.e));
        lua_setfield(L, -2, "e");
        lua_createtable(L, static_cast<int>(m.param.size()), 0);
        int i = 1;
        for (const shell::ScriptValue& v : m.param) {
            v.Push(L);
            lua_rawseti(L, -2, i++);
        }
        lua_setfield(L, -2, "param");
    }
    static bool Is(lua_State* L, int idx) { return lua_istable(L, idx); }
    static std::optional<shell::MessageStruct> Read(lua_State* L, int idx) {
        if (!lua_istable(L, idx)) return std::nullopt;
        if (idx < 0 && idx > LUA_REGISTRYINDEX) idx = lua_gettop(L) + idx + 1;
        shell::MessageStruct m;
        lua_getfield(L, idx, "e");
        const bool hasE = lua_isnumber(L, -1) != 0;
        if (hasE) m.e = static_cast<shell::Message>(lua_tointeger(L, -1));
        lua_pop(L, 1);
        if (!hasE) return std::nullopt;
        lua_getfield(L, idx, "param");
        if (lua_istable(L, -1)) {
            const int n = static_cast<int>(lua_objlen(L, -1));
            for (int i = 1; i <= n; ++i) {
                lua_rawgeti(L, -1, i);
                m.param.push_back(shell::ScriptValue::FromStack(L, -1));
                lua_pop(L, 1);
            }
        }
        lua_pop(L, 1);
        return m;
    }
    static shell::MessageStruct Check(lua_State* L, int idx) {
        auto m = Read(L, idx);
        if (!m) luaL_argerror(L, idx, "message table {e = number, param = {...}} expected");
        return m ? *m : shell::MessageStruct{};
    }
    static const char* Name(lua_State*) { return "MessageStruct"; }
};

}  // namespace bridge
