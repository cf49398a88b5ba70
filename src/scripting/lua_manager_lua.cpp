#include "scripting/lua_manager_lua.h"

#include "bridge/bridge.h"
#include "core/base.h"
#include "core/manager.h"
#include "scripting/lua_helper.h"
#include "scripting/lua_manager.h"
#include "scripting/lua_util.h"

namespace shell {
namespace {

// LuaHelper.GetType(name): the class table, or nil.
int GetTypeLua(lua_State* L) {
    const char* name = luaL_checkstring(L, 1);
    lua_getglobal(L, "_G");
    std::string_view path(name);
    std::size_t start = 0;
    for (;;) {
        std::size_t dot = path.find('.', start);
        std::string_view part = path.substr(
            start, dot == std::string_view::npos ? std::string_view::npos : dot - start);
        lua_pushlstring(L, part.data(), part.size());
        lua_rawget(L, -2);
        lua_remove(L, -2);
        if (lua_type(L, -1) != LUA_TTABLE) {
            lua_pushnil(L);
            return 1;
        }
        if (dot == std::string_view::npos) return 1;
        start = dot + 1;
    }
}

}  // namespace

void RegisterLuaManagerLua(bridge::LuaState& lua) {
    bridge::Class<Base>(lua, "Base").Base<engine::Behaviour>();
    bridge::Class<Manager>(lua, "Manager").Base<Base>();

    bridge::Class<LuaManager>(lua, "LuaManager")
        .Base<Manager>()
        .Method("LuaGC", &LuaManager::LuaGC);

    // The managers' accessors are bound with the wiring, which knows every manager.
    bridge::Class<LuaHelper>(lua, "LuaHelper").RawStatic("GetType", &GetTypeLua);

    bridge::Class<LuaUtil>(lua, "LuaUtil")
        .Static("SetPosition", &LuaUtil::SetPosition)
        .Static("SetScale", &LuaUtil::SetScale)
        .Static("SetSize", &LuaUtil::SetSize)
        .Static("GetSize", &LuaUtil::GetSize);
}

}  // namespace shell
