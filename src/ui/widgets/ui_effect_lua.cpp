/*
 * Lets scripts call Apply after they change order, since the field alone updates no renderer.
 */
#include "ui/widgets/ui_effect_lua.h"

#include "bridge/bridge.h"
#include "ui/widgets/ui_effect.h"

namespace shell {

void BindUIEffectMembers(bridge::Class<UIEffect>& c) {
    c.Method("Apply", &UIEffect::Apply);
}

}  // namespace shell
