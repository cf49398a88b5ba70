#pragma once
// Script bindings of ConfirmDialog.

namespace bridge {
class LuaState;
}

namespace shell {

void RegisterConfirmDialogLua(bridge::LuaState& lua);

}  // namespace shell
