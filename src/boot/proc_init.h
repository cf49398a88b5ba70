#pragma once
// The init procedure: once the resources are current it closes any game-server connection,
// initialises the resource manager with the manifest "data", restarts the Lua VM, runs
// "Main.lua" and calls the script global "Main".

#include "core/proc.h"
#include "engine/routine.h"

namespace shell {

class ProcInit : public Proc {
  public:
    std::string type() const override { return "ProcInit"; }
    void onBegin(const ProcParams& additionalParams) override;
    // Tells the loading screen that the scripts have taken over ("ui_lua_start").
    void onEnd() override;

  private:
    static engine::Routine StartScripts();
};

}  // namespace shell
