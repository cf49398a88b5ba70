#pragma once
// Shared by the tests of events, jobs, timers and the archive helpers: the shell's test world
// with the managers these classes find through the registry, and a VM with their bindings.

#include <string>

#include "boot/binding_table.h"
#include "bridge/bridge.h"
#include "core/event_manager.h"
#include "core/manager_name.h"
#include "core/thread_manager.h"
#include "core/timer_manager.h"
#include "support/shell/shell_world.h"

namespace eventstest {

inline constexpr double kDt = testsupport::ShellWorld::kDt;

class ManagerEnv : public testsupport::ShellWorld {
  public:
    explicit ManagerEnv(double dt = kDt) : ShellWorld(Options().Dt(dt)) {
        AddManagers(
            {shell::ManagerName::Thread, shell::ManagerName::Event, shell::ManagerName::Timer});
        threads = facade().threadManager();
        events = facade().eventManager();
        timers = facade().timerManager();
    }

    shell::ThreadManager* threads = nullptr;
    shell::EventManager* events = nullptr;
    shell::TimerManager* timers = nullptr;
};

// A VM with the whole binding table and the bridge's routine support on its search path.
class ScriptVm {
  public:
    ScriptVm() {
        lua.AddSearchPath(std::string(BRAKMOR_SOURCE_DIR) + "/lua/bridge");
        shell::RegisterBindingTable(lua);
    }
    void Run(const std::string& code) { lua.DoString(code); }

    bridge::LuaState lua;
};

}  // namespace eventstest
