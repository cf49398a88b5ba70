#include "boot/main_battle_test.h"

#include "core/app_facade.h"

namespace shell {

void MainBattleTest::Start() {
    isBattleTest = true;
    AppFacade::Instance().StartUpBattleTest();
}

}  // namespace shell
