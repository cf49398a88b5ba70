#include "core/app_facade.h"

namespace shell {

AppFacade& AppFacade::Instance() {
    static AppFacade* instance = new AppFacade();  // lives for the process, never replaced
    return *instance;
}

}  // namespace shell
