#pragma once
// The host classes the scripts may call, registered into every new VM by the Lua manager.

namespace bridge {
class LuaState;
}

namespace shell {

// Registers every script-callable class (shell, engine and toolkit) into the VM.
void RegisterBindingTable(bridge::LuaState& lua);

}  // namespace shell
