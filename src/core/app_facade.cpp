#include "core/app_facade.h"

#include "core/script_host.h"

namespace shell {

AppFacade& AppFacade::Instance() {
    static AppFacade instance;  // lives for the process, never replaced
    return instance;
}

ScriptHost* AppFacade::scriptHost() const {
    return GetManager<ScriptHost>(ManagerName::Lua);
}

}  // namespace shell
