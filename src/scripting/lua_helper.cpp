/*
 * Looks up a name in the VM and returns the value only if it is a table.
 */
#include "scripting/lua_helper.h"

#include "bridge/lua_state.h"

namespace shell {

bridge::LuaRef LuaHelper::GetType(bridge::LuaState& lua, std::string_view name) {
    auto value = lua.Get<bridge::LuaRef>(name);
    if (value.Type() != bridge::LuaType::Table) return {};
    return value;
}

}  // namespace shell
