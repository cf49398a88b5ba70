/*
 * Starts the guided-test scripts synchronously, within onBegin itself.
 */
#include "boot/proc_test_guide.h"

#include "boot/script_start.h"

namespace shell {

void ProcTestGuide::onBegin(const ProcParams&) {
    ScriptStart::RunEntry("TestGuideMain.lua", "Main");
}

}  // namespace shell
