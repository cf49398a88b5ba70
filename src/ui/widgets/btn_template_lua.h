#pragma once
// Script bindings of BtnTemplate and the BtnType values.

namespace bridge {
class LuaState;
}

namespace shell {

void RegisterBtnTemplateLua(bridge::LuaState& lua);

}  // namespace shell
