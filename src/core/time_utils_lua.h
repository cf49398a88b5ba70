#pragma once
// The scripts' view of the time utilities, dates and the unscaled clock.

namespace bridge {
class LuaState;
}

namespace shell {

void RegisterTimeUtilsLua(bridge::LuaState& lua);

}  // namespace shell
