#pragma once
// Script bindings of WidgetUIBase.

namespace bridge {
class LuaState;
}

namespace shell {

void RegisterWidgetUIBaseLua(bridge::LuaState& lua);

}  // namespace shell
