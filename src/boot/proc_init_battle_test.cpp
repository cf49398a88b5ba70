/*
 * Runs the battle-test entry inside onBegin without waiting a frame, so an exception from RunEntry
 * leaves through onBegin.
 */
#include "boot/proc_init_battle_test.h"

#include "boot/script_start.h"
#include "core/app_facade.h"
#include "core/event_manager.h"

namespace shell {

void ProcInitBattleTest::onBegin(const ProcParams&) {
    ScriptStart::RunEntry("Main.lua", "MainBattleTest", true);
}

void ProcInitBattleTest::onEnd() {
    if (EventManager* events = AppFacade::Instance().eventManager())
        events->DispatchEvent("ui_lua_start");
}

}  // namespace shell
