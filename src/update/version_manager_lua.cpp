#include "update/version_manager_lua.h"

#include <string>

#include "bridge/class.h"
#include "bridge/lua_state.h"
#include "core/lua_base_link.h"
#include "update/version_manager.h"

namespace shell {

void RegisterVersionManagerLua(bridge::LuaState& lua) {
    bridge::Class<VersionManager> vm(lua, "VersionManager");
    LinkEngineBase(vm);
    vm.Constant("VERSION_FILE", std::string(VersionManager::VERSION_FILE))
        .Constant("VERSION_INFO_FILE", std::string(VersionManager::VERSION_INFO_FILE))
        .StaticField("loadServerListResponse", &VersionManager::loadServerListResponse)
        .Property("isUpdateVersion", &VersionManager::isUpdateVersion)
        .Static("GetVersionTextPath", &VersionManager::GetVersionTextPath)
        .Method("GetPatchFile", &VersionManager::GetPatchFile)
        .Method("GetFullFile", &VersionManager::GetFullFile)
        .Method("GetDecivePath", &VersionManager::GetDecivePath);
}

}  // namespace shell
