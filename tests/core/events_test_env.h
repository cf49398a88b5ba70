#pragma once
// Shared by the tests of events, jobs, timers and the archive helpers: a runtime on a fixed
// virtual clock with the "GameManager" host and the managers these classes find through the
// registry, and a VM with their bindings.

#include <string>

#include "boot/binding_table.h"
#include "bridge/bridge.h"
#include "core/app_facade.h"
#include "core/event_manager.h"
#include "core/manager_name.h"
#include "core/thread_manager.h"
#include "core/timer_manager.h"
#include "engine/engine_test_util.h"
#include "engine/runtime.h"
#include "engine/scene_object.h"

namespace eventstest {

// Exactly representable, so frame times add up without rounding.
inline constexpr double kDt = 0.125;

class ManagerEnv {
  public:
    explicit ManagerEnv(double dt = kDt) : runtime(enginetest::FixedClock(dt)) {
        host = engine::SceneObject::Create("GameManager");
        auto& facade = shell::AppFacade::Instance();
        threads = facade.AddManager<shell::ThreadManager>(shell::ManagerName::Thread);
        events = facade.AddManager<shell::EventManager>(shell::ManagerName::Event);
        timers = facade.AddManager<shell::TimerManager>(shell::ManagerName::Timer);
    }
    ~ManagerEnv() {
        auto& facade = shell::AppFacade::Instance();
        facade.RemoveManager(shell::ManagerName::Timer);
        facade.RemoveManager(shell::ManagerName::Event);
        facade.RemoveManager(shell::ManagerName::Thread);
    }

    void Frames(int n = 1) {
        for (int i = 0; i < n; ++i) runtime.Step();
    }

    engine::Runtime runtime;
    engine::SceneObject* host = nullptr;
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
