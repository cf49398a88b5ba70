#pragma once
// Script bindings of the toolkit pieces the shell has: EventDelegate, UIButton,
// UIEventListener, UICamera (the simulated click), Color, UIWidget, UISprite, UILabel,
// UIProgressBar and Renderer; then the shell's UI widgets (UIComponentBase, WidgetUIBase,
// BtnTemplate and BtnType, UIEvent, UIEffect, UIParam, MapElementId, ConfirmDialog).

namespace bridge {
class LuaState;
}

namespace shell {

void RegisterToolkitLua(bridge::LuaState& lua);

}  // namespace shell
