#pragma once
// The scripts' view of the big-endian record readers and writers.

namespace bridge {
class LuaState;
}

namespace shell {

void RegisterLuaBitConverterHelperLua(bridge::LuaState& lua);

}  // namespace shell
