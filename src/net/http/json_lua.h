#pragma once
// JSON values across the script boundary: objects and arrays become fresh tables (arrays
// 1..n), null becomes nil; back the other way a table with keys 1..n is an array, any other
// table an object with string keys.

#include <lua.hpp>

#include "base/json.h"

namespace shell {

class JsonLua {
  public:
    static constexpr int MaxDepth = 128;

    static void Push(lua_State* L, const base::Json& value);
    // Raises a Lua error for a value with no JSON form (functions, userdata, cycles deeper
    // than MaxDepth, non-string keys in an object).
    static base::Json FromLua(lua_State* L, int idx);
};

}  // namespace shell
