#include "bridge/native_modules.h"

#include <lua.hpp>
#include <stdexcept>
#include <string>

#include "bridge/pb_module.h"

// Entry points of Debian's static lua-cjson, LPeg and LuaSocket archives; their headers are not
// usable on their own (or would bring stock Lua's), so only these names are declared here.
extern "C" {
int luaopen_cjson(lua_State* L);
int luaopen_cjson_safe(lua_State* L);
int luaopen_lpeg(lua_State* L);
int luaopen_socket_core(lua_State* L);
}

namespace bridge {

namespace {

// Calls an entry point with its module name, as require would, and files the module it
// returns in the loaded table.
void OpenOne(lua_State* L, const char* name, lua_CFunction open) {
    if (luaL_findtable(L, LUA_REGISTRYINDEX, "_LOADED", 8) != nullptr) {
        luaL_error(L, "the registry's _LOADED is not a table");
    }
    lua_pushcfunction(L, open);
    lua_pushstring(L, name);
    lua_call(L, 1, 1);
    if (lua_type(L, -1) != LUA_TNIL) {
        lua_setfield(L, -2, name);
    } else {
        lua_pop(L, 1);
    }
    lua_pop(L, 1);
}

int OpenLibsProtected(lua_State* L) {
    OpenOne(L, "pb", PbModule::Open);
    OpenOne(L, "lpeg", luaopen_lpeg);
    OpenOne(L, "bit", luaopen_bit);
    OpenOne(L, "socket.core", luaopen_socket_core);
    return 0;
}

int OpenJsonProtected(lua_State* L) {
    OpenOne(L, "cjson", luaopen_cjson);
    OpenOne(L, "cjson.safe", luaopen_cjson_safe);
    return 0;
}

// Runs an opener in protected mode so a failure reaches C++ as an exception instead of
// ending in Lua's panic handler.
void RunProtected(lua_State* L, lua_CFunction f, const char* what) {
    int top = lua_gettop(L);
    if (lua_cpcall(L, f, nullptr) != 0) {
        std::string message = lua_isstring(L, -1) ? lua_tostring(L, -1) : "unknown error";
        lua_settop(L, top);
        throw std::runtime_error(std::string("cannot open ") + what + ": " + message);
    }
    lua_settop(L, top);
}

}  // namespace

void OpenNativeLibs(lua_State* L) {
    RunProtected(L, OpenLibsProtected, "native Lua modules");
}

void OpenJsonModules(lua_State* L) {
    RunProtected(L, OpenJsonProtected, "the cjson modules");
}

void OpenNativeModules(lua_State* L) {
    OpenNativeLibs(L);
    OpenJsonModules(L);
}

}  // namespace bridge
