#pragma once
// The start-up component of the battle test: instead of the normal start it starts the
// managers and enters "ProcInitBattleTest", so a package's scripts run without any server.
// While its flag is set the script loader reads downloaded scripts from the battle-test folder.

#include "engine/behaviour.h"

namespace shell {

class MainBattleTest : public engine::Behaviour {
  public:
    // Set on the component's first frame, before the start-up; read by the script loader.
    static inline bool isBattleTest = false;

    void Start() override;
};

}  // namespace shell
