#pragma once
// Script bindings of Base, Manager, LuaManager, LuaHelper and LuaUtil.

namespace bridge {
class LuaState;
}

namespace shell {

void RegisterLuaManagerLua(bridge::LuaState& lua);

}  // namespace shell
