#include "boot/test_guide_main.h"

#include "core/app_facade.h"

namespace shell {

void TestGuideMain::Start() {
    AppFacade::Instance().StartUp();
}

}  // namespace shell
