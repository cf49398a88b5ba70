#pragma once
// The battle-test init procedure: restarts the Lua VM at once, sets "IsTest", runs "Main.lua"
// and calls "MainBattleTest". Neither the network nor the resource manager is touched, so the
// scripts run without any server.

#include "core/proc.h"

namespace shell {

class ProcInitBattleTest : public Proc {
  public:
    std::string type() const override { return "ProcInitBattleTest"; }
    void onBegin(const ProcParams& additionalParams) override;
    void onEnd() override;
};

}  // namespace shell
