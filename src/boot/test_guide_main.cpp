/*
 * Adds the crash logger on creation and runs the normal start-up on the first frame.
 */
#include "boot/test_guide_main.h"

#include "core/app_facade.h"
#include "diagnostics/crash_logger.h"

namespace shell {

void TestGuideMain::Awake() {
    CrashLogger::Ensure(Owner());
}

void TestGuideMain::Start() {
    AppFacade::Instance().StartUp();
}

}  // namespace shell
