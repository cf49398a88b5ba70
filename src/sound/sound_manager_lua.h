#pragma once
// The scripts' view of the sound manager.

namespace bridge {
class LuaState;
}

namespace shell {

void RegisterSoundManagerLua(bridge::LuaState& lua);

}  // namespace shell
