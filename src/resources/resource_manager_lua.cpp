#include "resources/resource_manager_lua.h"

#include <string>

#include "bridge/class.h"
#include "bridge/lua_state.h"
#include "core/lua_base_link.h"
#include "resources/resource_manager.h"

namespace shell {

void RegisterResourceManagerLua(bridge::LuaState& lua) {
    bridge::Class<ResourceManager> rm(lua, "ResourceManager");
    LinkEngineBase(rm);
    rm.Method("Initialize", &ResourceManager::Initialize)
        .Method("Clear", &ResourceManager::Clear)
        .Method("FileExists", &ResourceManager::FileExists, bridge::Defaults(LoadSource::Auto))
        .Method("GetFileSize", &ResourceManager::GetFileSize, bridge::Defaults(LoadSource::Auto))
        .Method("LoadData", &ResourceManager::LoadData, bridge::Defaults(LoadSource::Auto))
        .Method(
            "LoadText",
            [](const ResourceManager& self, std::string_view path, LoadSource source, std::string_view encoding) {
                return self.LoadText(path, source, encoding);
            },
            bridge::Defaults(std::string()))
        .Method("LoadText", [](const ResourceManager& self, std::string_view path) { return self.LoadText(path); });
}

}  // namespace shell
