/*
 * Converts recursively between JSON documents and Lua values. Going to Lua, each container becomes
 * a table that is filled with its converted children. Coming back, a table is first scanned to
 * choose between array and object, then walked again to convert its contents. Both directions pass
 * down a depth that starts at 0 and grows by one per container, which also ends the walk of a
 * cyclic table. A thrown ScriptError leaves half-built values on the Lua stack, so whoever catches
 * it must restore the top.
 */
#include "bridge/json_convert.h"

#include <cmath>
#include <string>

namespace bridge::detail {

namespace {

// Room for one level: a table, a key and a value, and one more for lua_next.
void EnsureStack(lua_State* L, const char* what) {
    if (!lua_checkstack(L, 4)) throw ScriptError(std::string("stack overflow (") + what + ")");
}

[[noreturn]] void TooDeep(const char* what) {
    throw ScriptError(std::string(what) + " nested deeper than " + std::to_string(kMaxJsonDepth));
}

void PushValue(lua_State* L, const base::Json& v, int depth) {
    EnsureStack(L, "JSON too deep");
    switch (v.type()) {
        case base::Json::value_t::null:
        case base::Json::value_t::discarded:
        case base::Json::value_t::binary:
            lua_pushnil(L);
            return;
        case base::Json::value_t::boolean:
            lua_pushboolean(L, v.get<bool>() ? 1 : 0);
            return;
        case base::Json::value_t::number_integer:
            // Where lua_Number is a double, integers beyond 2^53 lose precision: 9007199254740993
            // arrives as 9007199254740992.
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
        case base::Json::value_t::array: {
            // The outermost container has depth 0, so 128 nested levels pass and the 129th throws,
            // even if it is empty.
            if (depth >= kMaxJsonDepth) TooDeep("JSON");
            lua_createtable(L, static_cast<int>(v.size()), 0);
            int i = 1;
            for (const auto& e : v) {
                PushValue(L, e, depth + 1);
                // A null element stores nil and leaves a hole: [1,null,3] sets only keys 1 and 3.
                lua_rawseti(L, -2, i++);
            }
            return;
        }
        case base::Json::value_t::object: {
            if (depth >= kMaxJsonDepth) TooDeep("JSON");
            lua_createtable(L, 0, static_cast<int>(v.size()));
            for (const auto& [k, e] : v.items()) {
                lua_pushlstring(L, k.data(), k.size());
                PushValue(L, e, depth + 1);
                lua_rawset(L, -3);
            }
            return;
        }
    }
    lua_pushnil(L);
}

base::Json ReadTable(lua_State* L, int idx, int depth);

base::Json ReadValue(lua_State* L, int idx, int depth) {
    // The pushes below would shift a relative index, so it is made absolute: with five values on
    // the stack, -1 becomes 5. Pseudo-indices stay as they are.
    if (idx < 0 && idx > LUA_REGISTRYINDEX) idx = lua_gettop(L) + idx + 1;
    switch (lua_type(L, idx)) {
        case LUA_TNIL:
        case LUA_TNONE:
            return nullptr;
        case LUA_TBOOLEAN:
            return lua_toboolean(L, idx) != 0;
        case LUA_TNUMBER: {
            const double d = lua_tonumber(L, idx);
            // Whole numbers below 2^53 in size become integers, so 3.0 is written as 3. The range
            // test also keeps the cast within int64; fractions, infinities and NaN stay doubles.
            if (std::isfinite(d) && d == std::trunc(d) && std::fabs(d) < 9007199254740992.0)
                return static_cast<std::int64_t>(d);
            return d;
        }
        case LUA_TSTRING: {
            std::size_t n = 0;
            const char* s = lua_tolstring(L, idx, &n);
            return std::string(s, n);
        }
        case LUA_TTABLE:
            return ReadTable(L, idx, depth);
        default:
            throw ScriptError(std::string("a ") + luaL_typename(L, idx) + " has no JSON form");
    }
}

base::Json ReadTable(lua_State* L, int idx, int depth) {
    if (depth >= kMaxJsonDepth) TooDeep("table");
    EnsureStack(L, "table too deep");
    const std::size_t n = lua_objlen(L, idx);
    std::size_t count = 0;
    bool onlyStrings = true;
    lua_pushnil(L);
    while (lua_next(L, idx) != 0) {
        ++count;
        if (lua_type(L, -2) != LUA_TSTRING) onlyStrings = false;
        // Only the value is popped, because lua_next needs the key to continue.
        lua_pop(L, 1);
    }
    // {10, 20} has length 2 and two keys, so it is an array. {10, x=1} has length 1 but two keys
    // and is refused below, while an empty table becomes an object.
    if (count == n && n > 0) {
        base::Json arr = base::Json::array();
        for (std::size_t i = 1; i <= n; ++i) {
            lua_rawgeti(L, idx, static_cast<int>(i));
            arr.push_back(ReadValue(L, -1, depth + 1));
            lua_pop(L, 1);
        }
        return arr;
    }
    // This must precede the loop below: lua_tolstring would change a number key into a string in
    // place and confuse lua_next.
    if (!onlyStrings) throw ScriptError("a table with mixed keys has no JSON form");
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

}  // namespace

void PushJson(lua_State* L, const base::Json& value) {
    PushValue(L, value, 0);
}

base::Json CheckJson(lua_State* L, int idx) {
    return ReadValue(L, idx, 0);
}

}  // namespace bridge::detail
