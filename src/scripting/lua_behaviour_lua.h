#pragma once
// Script bindings of LuaBehaviour, ListBehaviour, Injection, ListInjection and ListString.

namespace bridge {
class LuaState;
}

namespace shell {

void RegisterLuaBehaviourLua(bridge::LuaState& lua);

}  // namespace shell
