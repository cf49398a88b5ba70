/*
 * Exposes the component and its string to one Lua state, with the engine's component as base.
 */
#include "ui/widgets/ui_param_lua.h"

#include "bridge/bridge.h"
#include "ui/widgets/ui_param.h"

namespace shell {

void RegisterUIParamLua(bridge::LuaState& lua) {
    bridge::Class<UIParam>(lua, "UIParam")
        .Base<engine::Component>()
        .Field("param", &UIParam::param);
}

}  // namespace shell
