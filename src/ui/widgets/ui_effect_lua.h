#pragma once
// Script bindings of UIEffect.

namespace bridge {
class LuaState;
}

namespace shell {

void RegisterUIEffectLua(bridge::LuaState& lua);

}  // namespace shell
