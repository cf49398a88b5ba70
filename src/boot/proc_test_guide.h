#pragma once
// A guided-test init procedure: restarts the Lua VM, runs "TestGuideMain.lua" and calls the
// global "Main". Registered nowhere by default; a test setup inserts it into the controller.

#include "core/proc.h"

namespace shell {

class ProcTestGuide : public Proc {
  public:
    std::string type() const override { return "ProcTestGuide"; }
    void onBegin(const ProcParams& additionalParams) override;
};

}  // namespace shell
