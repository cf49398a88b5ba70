#pragma once
// The scripts' view of the archive extraction.

namespace bridge {
class LuaState;
}

namespace shell {

void RegisterLuaUnzipHelperLua(bridge::LuaState& lua);

}  // namespace shell
