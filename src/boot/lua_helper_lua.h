#pragma once
// The managers' accessors of LuaHelper for the scripts (LuaHelper.GetTimerManager() ...). They
// are bound with the wiring, the one layer that knows every manager.

namespace bridge {
class LuaState;
}

namespace shell {

void RegisterLuaHelperLua(bridge::LuaState& lua);

}  // namespace shell
