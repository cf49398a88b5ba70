/*
 * Converts between JSON values and Lua values by recursing over the tree in both directions. Each
 * level checks the Lua stack before it pushes a container's contents, and both directions stop
 * with a Lua error at the same depth limit. Pushing leaves exactly one new value on the stack;
 * reading leaves the stack as it found it.
 */
#include "net/http/json_lua.h"

#include <cmath>
#include <string>

namespace shell {

namespace {

// Recursion relies on each return path leaving one value on top, because the container cases then
// store that value at a fixed offset from the top.
void PushValue(lua_State* L, const base::Json& v, int depth) {
    luaL_checkstack(L, 4, "JSON too deep");
    switch (v.type()) {
        case base::Json::value_t::null:
        case base::Json::value_t::discarded:
            lua_pushnil(L);
            return;
        case base::Json::value_t::boolean:
            lua_pushboolean(L, v.get<bool>() ? 1 : 0);
            return;
        case base::Json::value_t::number_integer:
            // Lua numbers are doubles here, so integers beyond 2^53 in size may be rounded.
            lua_pushnumber(L, static_cast<lua_Number>(v.get<std::int64_t>()));
            return;
        case base::Json::value_t::number_unsigned:
            lua_pushnumber(L, static_cast<lua_Number>(v.get<std::uint64_t>()));
            return;
        case base::Json::value_t::number_float:
            lua_pushnumber(L, v.get<double>());
            return;
        case base::Json::value_t::string: {
            const auto& s = v.get_ref<const std::string&>();
            lua_pushlstring(L, s.data(), s.size());
            return;
        }
        case base::Json::value_t::binary:
            lua_pushnil(L);
            return;
        case base::Json::value_t::array: {
            // The outermost container has depth 0, so 128 nested containers pass and the 129th
            // raises the error.
            if (depth >= JsonLua::MaxDepth)
                luaL_error(L, "JSON nested deeper than %d", JsonLua::MaxDepth);
            lua_createtable(L, static_cast<int>(v.size()), 0);
            int i = 1;
            for (const auto& e : v) {
                PushValue(L, e, depth + 1);
                // Pops the element. A null element stores nil and leaves a hole, yet i still
                // advances, so later elements keep their positions.
                lua_rawseti(L, -2, i++);
            }
            return;
        }
        case base::Json::value_t::object: {
            if (depth >= JsonLua::MaxDepth)
                luaL_error(L, "JSON nested deeper than %d", JsonLua::MaxDepth);
            lua_createtable(L, 0, static_cast<int>(v.size()));
            for (const auto& [k, e] : v.items()) {
                lua_pushlstring(L, k.data(), k.size());
                PushValue(L, e, depth + 1);
                // Pops key and value. A null member is stored as nil, so the key is absent from
                // the table.
                lua_rawset(L, -3);
            }
            return;
        }
    }
    lua_pushnil(L);
}

base::Json ReadValue(lua_State* L, int idx, int depth) {
    // Makes a relative index absolute, since the pushes below would shift it: with 5 values on the
    // stack, -1 becomes 5. Pseudo-indices, at or below LUA_REGISTRYINDEX, stay as they are.
    idx = idx < 0 && idx > LUA_REGISTRYINDEX ? lua_gettop(L) + idx + 1 : idx;
    switch (lua_type(L, idx)) {
        case LUA_TNIL:
        case LUA_TNONE:
            return nullptr;
        case LUA_TBOOLEAN:
            return lua_toboolean(L, idx) != 0;
        case LUA_TNUMBER: {
            const double d = lua_tonumber(L, idx);
            // Whole numbers below 2^53 in size become JSON integers, so 3.0 is written as 3 while
            // 2.5 stays a double. The finite test comes first and keeps infinities and NaN away
            // from the cast.
            if (std::isfinite(d) && d == std::trunc(d) && std::fabs(d) < 9007199254740992.0)
                return static_cast<std::int64_t>(d);
            return d;
        }
        case LUA_TSTRING: {
            std::size_t n = 0;
            const char* s = lua_tolstring(L, idx, &n);
            return std::string(s, n);
        }
        case LUA_TTABLE: {
            if (depth >= JsonLua::MaxDepth)
                luaL_error(L, "table nested deeper than %d", JsonLua::MaxDepth);
            luaL_checkstack(L, 4, "table too deep");
            const std::size_t n = lua_objlen(L, idx);
            std::size_t count = 0;
            bool onlyStrings = true;
            lua_pushnil(L);
            // Counts all keys before choosing a form. {10, 20} has count 2 and length 2 and
            // becomes an array; an empty table fails n > 0 and becomes an empty object.
            while (lua_next(L, idx) != 0) {
                ++count;
                if (lua_type(L, -2) != LUA_TSTRING) onlyStrings = false;
                lua_pop(L, 1);
            }
            if (count == n && n > 0) {
                base::Json arr = base::Json::array();
                for (std::size_t i = 1; i <= n; ++i) {
                    lua_rawgeti(L, idx, static_cast<int>(i));
                    arr.push_back(ReadValue(L, -1, depth + 1));
                    lua_pop(L, 1);
                }
                return arr;
            }
            // Needed before the second walk too: lua_tolstring turns a number key into a string in
            // place, which would confuse lua_next.
            if (!onlyStrings) luaL_error(L, "a table with mixed keys has no JSON form");
            base::Json obj = base::Json::object();
            lua_pushnil(L);
            while (lua_next(L, idx) != 0) {
                std::size_t kn = 0;
                const char* k = lua_tolstring(L, -2, &kn);
                obj[std::string(k, kn)] = ReadValue(L, -1, depth + 1);
                lua_pop(L, 1);
            }
            return obj;
        }
        default:
            luaL_error(L, "a %s has no JSON form", luaL_typename(L, idx));
    }
    // Only satisfies the compiler, as luaL_error does not return.
    return nullptr;
}

}  // namespace

void JsonLua::Push(lua_State* L, const base::Json& value) {
    PushValue(L, value, 0);
}

base::Json JsonLua::FromLua(lua_State* L, int idx) {
    return ReadValue(L, idx, 0);
}

}  // namespace shell
