#pragma once
// Script bindings of LoadManager, LoadSource and InternalData.

namespace bridge {
class LuaState;
}

namespace shell {

void RegisterLoadManagerLua(bridge::LuaState& lua);

}  // namespace shell
