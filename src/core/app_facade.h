#pragma once
// The one facade of the application: the manager registry plus the start-up that creates the
// ten managers and enters the first procedure.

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

class AppFacade : public Facade {
  public:
    static AppFacade& Instance();

    // Creates the managers in their fixed order and switches to "ProcUpdate" with "login".
    void StartUp();
    // The same, entering "ProcInitBattleTest".
    void StartUpBattleTest();

    GameManager* gameManager() const;
    LuaManager* luaManager() const;
    ResourceManager* resourceManager() const;
    SoundManager* soundManager() const;
    NetworkManager* networkManager() const;
    VersionManager* versionManager() const;
    ThreadManager* threadManager() const;
    EventManager* eventManager() const;
    HttpManager* httpManager() const;
    TimerManager* timerManager() const;

    // Cleared by the start-ups, set when the application quits.
    static inline bool isShuttingDown = false;

  private:
    AppFacade() = default;
    void CreateManagers();
};

}  // namespace shell
