#pragma once
// Script faces of the script views: the injection records (Injection, ListInjection,
// ListString) and the members of LuaBehaviour and ListBehaviour beyond their described fields.

namespace bridge {
class LuaState;
template <class T>
class Class;
}  // namespace bridge

namespace shell {

class LuaBehaviour;
class ListBehaviour;

void RegisterLuaBehaviourLua(bridge::LuaState& lua);
void BindLuaBehaviourMembers(bridge::Class<LuaBehaviour>& c);
void BindListBehaviourMembers(bridge::Class<ListBehaviour>& c);

}  // namespace shell
