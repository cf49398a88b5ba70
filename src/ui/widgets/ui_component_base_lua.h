#pragma once
// Script bindings of UIComponentBase.

namespace bridge {
class LuaState;
}

namespace shell {

void RegisterUIComponentBaseLua(bridge::LuaState& lua);

}  // namespace shell
