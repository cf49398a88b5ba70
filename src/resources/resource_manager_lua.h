#pragma once
// The scripts' view of the resource manager.

namespace bridge {
class LuaState;
}

namespace shell {

void RegisterResourceManagerLua(bridge::LuaState& lua);

}  // namespace shell
