#include "ui/widgets/ui_event_lua.h"

#include "bridge/bridge.h"
#include "ui/widgets/ui_event.h"

namespace shell {

void RegisterUIEventLua(bridge::LuaState& lua) {
    bridge::Class<UIEvent>(lua, "UIEvent")
        .Base<engine::Behaviour>()
        .Field("eventName", &UIEvent::eventName)
        .Field("eventTag", &UIEvent::eventTag)
        .Method("OnUIEvent", &UIEvent::OnUIEvent);
}

}  // namespace shell

template struct bridge::ErasedConvert<shell::UIEvent*>;
