#pragma once
// The script face of UIEffect beyond its described fields.

namespace bridge {
template <class T>
class Class;
}  // namespace bridge

namespace shell {

class UIEffect;

void BindUIEffectMembers(bridge::Class<UIEffect>& c);

}  // namespace shell
