/*
 * Gives scripts a dot call for each of eight managers, such as LuaHelper.GetSoundManager(). One
 * chained expression fills the class table, each accessor being a LuaHelper template taken with
 * its default arguments.
 */
#include "boot/lua_helper_lua.h"

#include "bridge/class.h"
#include "core/event_manager.h"
#include "core/game_manager.h"
#include "core/timer_manager.h"
#include "net/http/http_manager.h"
#include "net/network_manager.h"
#include "resources/resource_manager.h"
#include "scripting/lua_helper.h"
#include "sound/sound_manager.h"
#include "update/version_manager.h"

namespace shell {

// The members go only into the VM passed in, so a VM started later needs its own call.
void RegisterLuaHelperLua(bridge::LuaState& lua) {
    bridge::Class<LuaHelper>(lua, "LuaHelper")
        .Static("GetResourceManager", &LuaHelper::GetResourceManager<>)
        .Static("GetSoundManager", &LuaHelper::GetSoundManager<>)
        .Static("GetGameManager", &LuaHelper::GetGameManager<>)
        .Static("GetNetworkManager", &LuaHelper::GetNetworkManager<>)
        .Static("GetVersionManager", &LuaHelper::GetVersionManager<>)
        .Static("GetTimerManager", &LuaHelper::GetTimerManager<>)
        .Static("GetHttpManager", &LuaHelper::GetHttpManager<>)
        .Static("GetEventManager", &LuaHelper::GetEventManager<>);
}

}  // namespace shell
