#pragma once
// The scripts' view of the loading screen: its static lookups and its widget fields.

namespace bridge {
class LuaState;
}

namespace shell {

void RegisterLoadingUILua(bridge::LuaState& lua);

}  // namespace shell
