#pragma once
// The script face of UIEvent beyond its described fields.

namespace bridge {
template <class T>
class Class;
}  // namespace bridge

namespace shell {

class UIEvent;

void BindUIEventMembers(bridge::Class<UIEvent>& c);

}  // namespace shell
