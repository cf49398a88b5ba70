/*
 * Lets scripts raise the event themselves, through the same call a click ends in.
 */
#include "ui/widgets/ui_event_lua.h"

#include "bridge/bridge.h"
#include "ui/widgets/ui_event.h"

namespace shell {

void BindUIEventMembers(bridge::Class<UIEvent>& c) {
    c.Method("OnUIEvent", &UIEvent::OnUIEvent);
}

}  // namespace shell

template struct bridge::ErasedConvert<shell::UIEvent*>;
