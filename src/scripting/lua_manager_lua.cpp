#include "scripting/lua_manager_lua.h"

#include "bridge/bridge.h"
#include "core/base.h"
#include "core/event_manager.h"
#include "core/game_manager.h"
#include "core/manager.h"
#include "core/timer_manager.h"
#include "net/http/http_manager.h"
#include "net/network_manager.h"
#include "resources/resource_manager.h"
#include "scripting/lua_helper.h"
#include "scripting/lua_manager.h"
#include "scripting/lua_util.h"
#include "sound/sound_manager.h"
#include "update/version_manager.h"

namespace shell {

void RegisterLuaManagerLua(bridge::LuaState& lua) {
    bridge::Class<Base>(lua, "Base").Base<engine::Behaviour>();
    bridge::Class<Manager>(lua, "Manager").Base<Base>();

    bridge::Class<LuaManager>(lua, "LuaManager")
        .Base<Manager>()
        .Method("LuaGC", &LuaManager::LuaGC);

    bridge::Class<LuaHelper>(lua, "LuaHelper")
        .Static("GetResourceManager", &LuaHelper::GetResourceManager)
        .Static("GetSoundManager", &LuaHelper::GetSoundManager)
        .Static("GetGameManager", &LuaHelper::GetGameManager)
        .Static("GetNetworkManager", &LuaHelper::GetNetworkManager)
        .Static("GetVersionManager", &LuaHelper::GetVersionManager)
        .Static("GetTimerManager", &LuaHelper::GetTimerManager)
        .Static("GetHttpManager", &LuaHelper::GetHttpManager)
        .Static("GetEventManager", &LuaHelper::GetEventManager)
        // LuaHelper.GetType(name): the class table at the dotted name, or nil. Read raw, so no
        // script code runs inside the call.
        .Static("GetType",
                [&lua](std::string_view name) { return lua.RawGet<bridge::LuaTable>(name); });

    bridge::Class<LuaUtil>(lua, "LuaUtil")
        .Static("SetPosition", &LuaUtil::SetPosition)
        .Static("SetScale", &LuaUtil::SetScale)
        .Static("SetSize", &LuaUtil::SetSize)
        .Static("GetSize", &LuaUtil::GetSize);
}

}  // namespace shell
