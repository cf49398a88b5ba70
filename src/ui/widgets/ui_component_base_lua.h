#pragma once
// The script face of UIComponentBase beyond its described fields.

namespace bridge {
template <class T>
class Class;
}  // namespace bridge

namespace shell {

class UIComponentBase;

void BindUIComponentBaseMembers(bridge::Class<UIComponentBase>& c);

}  // namespace shell
