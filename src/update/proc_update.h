#pragma once
// The first procedure, entered by the start-up. The resources are taken to be current, so it
// switches straight on to "ProcInit" (with no scene list), which starts the scripts.

#include "core/proc.h"

namespace shell {

class ProcUpdate : public Proc {
public:
    std::string type() const override { return "ProcUpdate"; }
    void onBegin(const ProcParams& additionalParams) override;
};

}  // namespace shell
