#pragma once
// The scripts' view of the timer manager and its timers.

namespace bridge {
class LuaState;
}

namespace shell {

void RegisterTimerManagerLua(bridge::LuaState& lua);

}  // namespace shell
