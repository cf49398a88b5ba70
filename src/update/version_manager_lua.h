#pragma once
// The scripts' view of the version manager: its file-name helpers and fields.

namespace bridge {
class LuaState;
}

namespace shell {

void RegisterVersionManagerLua(bridge::LuaState& lua);

}  // namespace shell
