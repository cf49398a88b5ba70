#pragma once
// Script bindings of UIEvent.

namespace bridge {
class LuaState;
}

namespace shell {

void RegisterUIEventLua(bridge::LuaState& lua);

}  // namespace shell
