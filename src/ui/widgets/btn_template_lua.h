#pragma once
// The script face of BtnTemplate beyond its described fields.

namespace bridge {
template <class T>
class Class;
class LuaState;
}  // namespace bridge

namespace shell {

class BtnTemplate;

// The enum table BtnType.
void RegisterBtnTypeLua(bridge::LuaState& lua);
void BindBtnTemplateMembers(bridge::Class<BtnTemplate>& c);

}  // namespace shell
