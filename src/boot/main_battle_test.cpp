/*
 * Adds the crash logger on creation; on the first frame switches the script folder, then starts
 * up.
 */
#include "boot/main_battle_test.h"

#include "core/app_facade.h"
#include "diagnostics/crash_logger.h"

namespace shell {

void MainBattleTest::Awake() {
    CrashLogger::Ensure(Owner());
}

void MainBattleTest::Start() {
    isBattleTest = true;
    AppFacade::Instance().StartUpBattleTest();
}

}  // namespace shell
