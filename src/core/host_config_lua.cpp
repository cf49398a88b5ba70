/*
 * Binds the host settings for scripts: packageName through a getter alone, centerHost through a
 * pointer to the C++ static itself.
 */
#include "core/host_config_lua.h"

#include <string>

#include "bridge/class.h"
#include "bridge/lua_state.h"
#include "core/host_config.h"

namespace shell {

void RegisterHostConfigLua(bridge::LuaState& lua) {
    bridge::Class<HostConfig>(lua, "HostConfig")
        .StaticProperty("packageName", [] { return std::string(HostConfig::packageName); })
        .StaticField("centerHost", &HostConfig::centerHost);
}

}  // namespace shell
