#pragma once
// Script bindings of MapElementId.

namespace bridge {
class LuaState;
}

namespace shell {

void RegisterMapElementIdLua(bridge::LuaState& lua);

}  // namespace shell
