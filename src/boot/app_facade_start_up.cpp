// The start-up of AppFacade: it creates every manager, so it lives with the wiring, the one
// layer that knows them all; the registry itself is in core/app_facade.cpp.

#include <string>
#include <vector>

#include "boot/start_up.h"
#include "core/app_facade.h"
#include "core/event_manager.h"
#include "core/game_manager.h"
#include "core/thread_manager.h"
#include "core/timer_manager.h"
#include "engine/log.h"
#include "engine/object.h"
#include "engine/scene_object.h"
#include "net/http/http_manager.h"
#include "net/network_manager.h"
#include "resources/load_manager.h"
#include "resources/resource_manager.h"
#include "scripting/lua_manager.h"
#include "sound/sound_manager.h"
#include "tween/tweens.h"
#include "update/version_manager.h"

namespace shell {

namespace {

template <class T>
void Create(AppFacade& facade, const char* name) {
    facade.AddManager<T>(name);
    engine::Log::Info(std::string("Manager ") + name + " created");
}

}  // namespace

void AppFacade::CreateManagers() {
    InstallShell();
    // The first switch replaces the open scenes at once, so the host must already be kept
    // across loads, whatever the first scene did about it (a component that marks it on its
    // first frame may not have run yet).
    if (engine::SceneObject* host = ManagerHost()) engine::Object::DontDestroyOnLoad(host);
    // The order is the order in which the managers' creation steps run.
    Create<VersionManager>(*this, ManagerName::Version);
    Create<NetworkManager>(*this, ManagerName::Network);
    Create<LuaManager>(*this, ManagerName::Lua);
    Create<SoundManager>(*this, ManagerName::Sound);
    Create<TimerManager>(*this, ManagerName::Timer);
    Create<ResourceManager>(*this, ManagerName::Resource);
    Create<GameManager>(*this, ManagerName::Game);
    Create<ThreadManager>(*this, ManagerName::Thread);
    Create<EventManager>(*this, ManagerName::Event);
    Create<HttpManager>(*this, ManagerName::HTTP);
}

void AppFacade::StartUp() {
    isShuttingDown = false;
    CreateManagers();
    LoadManager::useDownloadData = true;
    tween::Tweens::defaultEase = tween::Ease::Linear;
    gameManager()->ChangeState("ProcUpdate", std::vector<std::string>{"login"}, {});
}

void AppFacade::StartUpBattleTest() {
    isShuttingDown = false;
    CreateManagers();
    LoadManager::useDownloadData = true;
    tween::Tweens::defaultEase = tween::Ease::Linear;
    gameManager()->ChangeState("ProcInitBattleTest", std::vector<std::string>{"login"}, {});
}

}  // namespace shell
