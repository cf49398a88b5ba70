#pragma once
// Script bindings of LoadManager and LoadSource, and the members of InternalData beyond its
// description.

namespace bridge {
class LuaState;
template <class T>
class Class;
}  // namespace bridge

namespace shell {

class InternalData;

void RegisterLoadManagerLua(bridge::LuaState& lua);
void BindInternalDataMembers(bridge::Class<InternalData>& c);

}  // namespace shell
