#pragma once
// The one facade of the application: the manager registry plus the start-up that creates the
// ten managers and enters the first procedure. The start-up (StartUp, StartUpBattleTest,
// CreateManagers) is defined with the wiring in src/boot, which knows every manager; the core
// only keeps the registry.

#include "core/facade.h"
#include "core/manager_name.h"

namespace shell {

class GameManager;
class LuaManager;
class ResourceManager;
class SoundManager;
class NetworkManager;
class VersionManager;
class ThreadManager;
class EventManager;
class HttpManager;
class TimerManager;
class ScriptHost;

class AppFacade : public Facade {
  public:
    static AppFacade& Instance();

    // Creates the managers in their fixed order and switches to "ProcUpdate" with "login".
    void StartUp();
    // The same, entering "ProcInitBattleTest".
    void StartUpBattleTest();

    // The managers by their registry names (nullptr when not registered). The type is a template
    // argument with the manager's class as its default, so a caller that uses a manager includes
    // its header and the registry itself knows none of the layers above it.
    template <class M = GameManager>
    M* gameManager() const {
        return GetManager<M>(ManagerName::Game);
    }
    template <class M = LuaManager>
    M* luaManager() const {
        return GetManager<M>(ManagerName::Lua);
    }
    template <class M = ResourceManager>
    M* resourceManager() const {
        return GetManager<M>(ManagerName::Resource);
    }
    template <class M = SoundManager>
    M* soundManager() const {
        return GetManager<M>(ManagerName::Sound);
    }
    template <class M = NetworkManager>
    M* networkManager() const {
        return GetManager<M>(ManagerName::Network);
    }
    template <class M = VersionManager>
    M* versionManager() const {
        return GetManager<M>(ManagerName::Version);
    }
    template <class M = ThreadManager>
    M* threadManager() const {
        return GetManager<M>(ManagerName::Thread);
    }
    template <class M = EventManager>
    M* eventManager() const {
        return GetManager<M>(ManagerName::Event);
    }
    template <class M = HttpManager>
    M* httpManager() const {
        return GetManager<M>(ManagerName::HTTP);
    }
    template <class M = TimerManager>
    M* timerManager() const {
        return GetManager<M>(ManagerName::Timer);
    }
    // The scripting host, through the interface the core calls it by.
    ScriptHost* scriptHost() const;

    // Cleared by the start-ups, set when the application quits.
    static inline bool isShuttingDown = false;

  private:
    AppFacade() = default;
    void CreateManagers();
};

}  // namespace shell
