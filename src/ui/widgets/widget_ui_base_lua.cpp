/*
 * Makes the class known to one Lua state, with UIComponentBase as its base.
 */
#include "ui/widgets/widget_ui_base_lua.h"

#include "bridge/bridge.h"
#include "ui/widgets/widget_ui_base.h"

namespace shell {

void RegisterWidgetUIBaseLua(bridge::LuaState& lua) {
    bridge::Class<WidgetUIBase>(lua, "WidgetUIBase").Base<UIComponentBase>();
}

}  // namespace shell
