#pragma once
// The scripts' view of the loading screen: its static lookups and methods beyond its described
// widget fields. RegisterLoadingUILua binds the class alone.

namespace bridge {
class LuaState;
template <class T>
class Class;
}  // namespace bridge

namespace shell {

class LoadingUI;

class ClassTable;

void BindLoadingUIMembers(bridge::Class<LoadingUI>& c);
// The class table entry of LoadingUI.
void AddLoadingUIClass(ClassTable& t);
void RegisterLoadingUILua(bridge::LuaState& lua);

}  // namespace shell
