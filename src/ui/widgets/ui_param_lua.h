#pragma once
// Script bindings of UIParam.

namespace bridge {
class LuaState;
}

namespace shell {

void RegisterUIParamLua(bridge::LuaState& lua);

}  // namespace shell
