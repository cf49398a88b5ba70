#include "scripting/lua_helper.h"

#include "bridge/lua_state.h"
#include "core/app_facade.h"
#include "core/event_manager.h"
#include "core/game_manager.h"
#include "core/timer_manager.h"
#include "net/http/http_manager.h"
#include "net/network_manager.h"
#include "resources/resource_manager.h"
#include "sound/sound_manager.h"
#include "update/version_manager.h"

namespace shell {
namespace {

template <class T>
T* Lookup(const char* name) {
    return AppFacade::Instance().GetManager<T>(name);
}

}  // namespace

ResourceManager* LuaHelper::GetResourceManager() {
    return Lookup<ResourceManager>(ManagerName::Resource);
}
SoundManager* LuaHelper::GetSoundManager() {
    return Lookup<SoundManager>(ManagerName::Sound);
}
GameManager* LuaHelper::GetGameManager() {
    return Lookup<GameManager>(ManagerName::Game);
}
NetworkManager* LuaHelper::GetNetworkManager() {
    return Lookup<NetworkManager>(ManagerName::Network);
}
VersionManager* LuaHelper::GetVersionManager() {
    return Lookup<VersionManager>(ManagerName::Version);
}
TimerManager* LuaHelper::GetTimerManager() {
    return Lookup<TimerManager>(ManagerName::Timer);
}
HttpManager* LuaHelper::GetHttpManager() {
    return Lookup<HttpManager>(ManagerName::HTTP);
}
EventManager* LuaHelper::GetEventManager() {
    return Lookup<EventManager>(ManagerName::Event);
}

bridge::LuaRef LuaHelper::GetType(bridge::LuaState& lua, std::string_view name) {
    auto value = lua.Get<bridge::LuaRef>(name);
    if (value.Type() != bridge::LuaType::Table) return {};
    return value;
}

}  // namespace shell
