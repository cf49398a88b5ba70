#pragma once
// The scripts' view of the application constants.

namespace bridge {
class LuaState;
}

namespace shell {

void RegisterAppConstLua(bridge::LuaState& lua);

}  // namespace shell
