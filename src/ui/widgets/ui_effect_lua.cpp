#include "ui/widgets/ui_effect_lua.h"

#include "bridge/bridge.h"
#include "ui/widgets/ui_effect.h"

namespace shell {

void RegisterUIEffectLua(bridge::LuaState& lua) {
    bridge::Class<UIEffect>(lua, "UIEffect")
        .Base<engine::Behaviour>()
        .Field("order", &UIEffect::order)
        .Method("Apply", &UIEffect::Apply);
}

}  // namespace shell
