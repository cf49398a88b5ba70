#pragma once

struct lua_State;

namespace bridge {

// The native Lua modules every VM of the shell opens. Each function leaves the stack as it
// found it and throws std::runtime_error with the Lua message when a module fails to open.

// Opens pb, lpeg, bit (LuaJIT's own) and socket.core through their entry points, in that
// order, and records each in package.loaded under its name, so `require` finds it. pb, lpeg and
// bit also set globals of their names, as Lua 5.1 modules do; socket.core sets none.
void OpenNativeLibs(lua_State* L);

// Opens lua-cjson's plain and safe variants and stores them in the registry's "_LOADED" table
// as "cjson" and "cjson.safe", so `require` of either name returns that variant.
void OpenJsonModules(lua_State* L);

// OpenNativeLibs then OpenJsonModules.
void OpenNativeModules(lua_State* L);

}  // namespace bridge
