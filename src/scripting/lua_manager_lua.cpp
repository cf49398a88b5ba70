#include "scripting/lua_manager_lua.h"

#include "bridge/bridge.h"
#include "core/base.h"
#include "core/manager.h"
#include "scripting/lua_helper.h"
#include "scripting/lua_manager.h"
#include "scripting/lua_util.h"

namespace shell {

void RegisterLuaManagerLua(bridge::LuaState& lua) {
    bridge::Class<Base>(lua, "Base").Base<engine::Behaviour>();
    bridge::Class<Manager>(lua, "Manager").Base<Base>();

    bridge::Class<LuaManager>(lua, "LuaManager")
        .Base<Manager>()
        .Method("LuaGC", &LuaManager::LuaGC);

    // The managers' accessors are bound with the wiring, which knows every manager.
    // LuaHelper.GetType(name): the class table at the dotted name, or nil. Read raw, so no
    // script code runs inside the call.
    bridge::Class<LuaHelper>(lua, "LuaHelper").Static("GetType", [&lua](std::string_view name) {
        return lua.RawGet<bridge::LuaTable>(name);
    });

    bridge::Class<LuaUtil>(lua, "LuaUtil")
        .Static("SetPosition", &LuaUtil::SetPosition)
        .Static("SetScale", &LuaUtil::SetScale)
        .Static("SetSize", &LuaUtil::SetSize)
        .Static("GetSize", &LuaUtil::GetSize);
}

}  // namespace shell
