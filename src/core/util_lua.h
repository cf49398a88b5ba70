#pragma once
// Script bindings of Util, MD5Helper, Hex and SceneExtensions.

namespace bridge {
class LuaState;
}

namespace shell {

void RegisterUtilLua(bridge::LuaState& lua);

}  // namespace shell
