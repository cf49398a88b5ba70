#pragma once
// The scripts' way to the managers: one accessor per manager, each the registry lookup under
// the manager's fixed name (nullptr when it is not registered), and a lookup of a bound class
// by name. The registry itself is not exposed. Scripts call them with a dot:
// LuaHelper.GetTimerManager(); the accessors' Lua face is bound with the wiring
// (boot/lua_helper_lua.cpp), which knows every manager.

#include <string_view>

#include "bridge/lua_ref.h"
#include "core/app_facade.h"
#include "core/manager_name.h"

namespace bridge {
class LuaState;
}

namespace shell {

class EventManager;
class GameManager;
class HttpManager;
class NetworkManager;
class ResourceManager;
class SoundManager;
class TimerManager;
class VersionManager;

class LuaHelper {
  public:
    // The manager type is a template argument defaulting to the manager's class, so the
    // scripting host needs none of the layers above it; a caller includes the manager's header.
    template <class M = ResourceManager>
    static M* GetResourceManager() {
        return AppFacade::Instance().GetManager<M>(ManagerName::Resource);
    }
    template <class M = SoundManager>
    static M* GetSoundManager() {
        return AppFacade::Instance().GetManager<M>(ManagerName::Sound);
    }
    template <class M = GameManager>
    static M* GetGameManager() {
        return AppFacade::Instance().GetManager<M>(ManagerName::Game);
    }
    template <class M = NetworkManager>
    static M* GetNetworkManager() {
        return AppFacade::Instance().GetManager<M>(ManagerName::Network);
    }
    template <class M = VersionManager>
    static M* GetVersionManager() {
        return AppFacade::Instance().GetManager<M>(ManagerName::Version);
    }
    template <class M = TimerManager>
    static M* GetTimerManager() {
        return AppFacade::Instance().GetManager<M>(ManagerName::Timer);
    }
    template <class M = HttpManager>
    static M* GetHttpManager() {
        return AppFacade::Instance().GetManager<M>(ManagerName::HTTP);
    }
    template <class M = EventManager>
    static M* GetEventManager() {
        return AppFacade::Instance().GetManager<M>(ManagerName::Event);
    }

    // The class table the VM knows under `name` (dotted names allowed), or an empty reference.
    static bridge::LuaRef GetType(bridge::LuaState& lua, std::string_view name);
};

}  // namespace shell
