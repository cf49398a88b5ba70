#pragma once
// The scripts' view of the event manager and the event names.

namespace bridge {
class LuaState;
}

namespace shell {

void RegisterEventManagerLua(bridge::LuaState& lua);

}  // namespace shell
