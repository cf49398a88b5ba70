/*
 * Runs the battle-test entry script when the procedure begins and dispatches "ui_lua_start" when
 * it ends, provided an event manager exists.
 */
#include "core/proc_init_battle_test.h"

#include "core/app_facade.h"
#include "core/event_manager.h"
#include "core/script_start.h"

namespace shell {

void ProcInitBattleTest::onBegin(const ProcParams&) {
    ScriptStart::RunEntry("Main.lua", "MainBattleTest", true);
}

void ProcInitBattleTest::onEnd() {
    if (EventManager* events = AppFacade::Instance().eventManager())
        events->DispatchEvent("ui_lua_start");
}

}  // namespace shell
