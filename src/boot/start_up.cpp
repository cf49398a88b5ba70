/*
 * Connects the shell's layers to each other and to the engine through setters and callbacks.
 * InstallStartComponents runs InstallShell first, then loads the host and crash settings from the
 * package and leaves the engine a callback that picks the start-up component. InstallCrashReports
 * stands apart and uses only the app's home folder.
 */
#include "boot/start_up.h"

#include <memory>
#include <vector>

#include "boot/binding_table.h"
#include "boot/main.h"
#include "boot/main_battle_test.h"
#include "boot/proc_init.h"
#include "boot/proc_init_battle_test.h"
#include "core/class_table.h"
#include "core/ctrl.h"
#include "core/game_manager.h"
#include "core/host_config.h"
#include "diagnostics/crash_logger.h"
#include "diagnostics/memory_report.h"
#include "diagnostics/native_crash_handler.h"
#include "engine/app.h"
#include "engine/scene_object.h"
#include "render/fps_calculator.h"
#include "resources/resource_view.h"
#include "scripting/lua_manager.h"
#include "update/proc_update.h"

namespace shell {

void InstallShell() {
    ShellClasses().RegisterComponents();
    LuaManager::SetClassTable(&ShellClasses());
    // Each call builds new procedure objects, so callers share no procedure state.
    Ctrl::SetBuiltInProcs([] {
        return std::vector<std::shared_ptr<Proc>>{std::make_shared<ProcUpdate>(),
                                                  std::make_shared<ProcInit>(),
                                                  std::make_shared<ProcInitBattleTest>()};
    });
    // Instance() is looked up at each tick, so installing the hook does not touch the calculator.
    GameManager::SetFrameMeter([](float deltaTime) { FPSCalculator::Instance().Tick(deltaTime); });
    ResourceView::SetReportSource([] { return MemoryReport::Take(false).Lines(); });
}

void InstallStartComponents(engine::App& app) {
    InstallShell();
    HostConfig::Load(app.Package());
    CrashLogger::LoadSettings(app.Package());
    // The choice is made when the callback runs, from the App it is given; nothing is captured, so
    // it keeps no reference to `app`.
    app.SetStartComponentInstaller([](engine::SceneObject& gameManager, engine::App& current) {
        if (current.IsBattleTest())
            gameManager.AddComponent<MainBattleTest>();
        else
            gameManager.AddComponent<Main>();
    });
}

void InstallCrashReports(engine::App& app) {
    NativeCrashHandler::Install(app.Home().Root() / CrashLogger::kStoreFolder);
}

}  // namespace shell
