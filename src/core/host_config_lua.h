#pragma once
// The scripts' view of the host settings (the scripts may replace centerHost).

namespace bridge {
class LuaState;
}

namespace shell {

void RegisterHostConfigLua(bridge::LuaState& lua);

}  // namespace shell
