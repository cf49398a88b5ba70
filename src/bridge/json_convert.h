#pragma once
// JSON values across the script boundary. Pushing a base::Json gives fresh tables for objects
// and arrays (arrays 1..n) and nil for null. Reading goes the other way: nil is null, a table
// whose keys are exactly 1..n (n > 0) is an array, any other table an object with string keys.
//
// A value has no JSON form when it nests deeper than kMaxJsonDepth (cycles included), is a
// table with mixed keys, or is a function, userdata or thread; Check (and Push, for a document
// nested too deep) throws ScriptError naming the fault, so a bound call reports it to the
// script. Read is lenient: nullopt for such a value.

#include <optional>

#include "base/json.h"
#include "bridge/convert.h"

namespace bridge {

inline constexpr int kMaxJsonDepth = 128;

namespace detail {
void PushJson(lua_State* L, const base::Json& value);
base::Json CheckJson(lua_State* L, int idx);
}  // namespace detail

template <>
struct Convert<base::Json> {
    static void Push(lua_State* L, const base::Json& v) { detail::PushJson(L, v); }
    static base::Json Check(lua_State* L, int idx) { return detail::CheckJson(L, idx); }
    // Any value may be handed over; Check names what has no JSON form.
    static bool Is(lua_State*, int) { return true; }
    static std::optional<base::Json> Read(lua_State* L, int idx) {
        const int top = lua_gettop(L);
        try {
            return detail::CheckJson(L, idx);
        } catch (const ScriptError&) {
            lua_settop(L, top);
            return std::nullopt;
        }
    }
    static const char* Name(lua_State*) { return "value"; }
};

}  // namespace bridge
