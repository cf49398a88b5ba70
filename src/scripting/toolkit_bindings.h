#pragma once
// Script bindings of the toolkit pieces the shell has: EventDelegate, UIButton,
// UIEventListener and UICamera (the simulated click).

namespace bridge {
class LuaState;
}

namespace shell {

void RegisterToolkitLua(bridge::LuaState& lua);

}  // namespace shell
