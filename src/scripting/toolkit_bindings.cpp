#include "scripting/toolkit_bindings.h"

#include "bridge/bridge.h"
#include "toolkit/event_delegate.h"
#include "toolkit/ui_button.h"
#include "toolkit/ui_camera.h"
#include "toolkit/ui_event_listener.h"

namespace shell {

void RegisterToolkitLua(bridge::LuaState& lua) {
    using toolkit::EventDelegate;
    bridge::Class<EventDelegate>(lua, "EventDelegate")
        .Static("new", [](std::function<void()> f) { return EventDelegate(std::move(f)); })
        .Method("Execute", [](const EventDelegate& d) { d.Execute(); })
        .Property("isValid", &EventDelegate::IsValid)
        .Field("oneShot", &EventDelegate::oneShot)
        // The click list of a button, as the toolkit's scripts write it.
        .Static("Add", [](toolkit::UIButton& b, const EventDelegate& d) { b.onClick.push_back(d); })
        .Static("Set", [](toolkit::UIButton& b, const EventDelegate& d) { b.onClick.assign(1, d); });

    bridge::Class<toolkit::UIButton>(lua, "UIButton")
        .Base<engine::Behaviour>()
        .Property("isEnabled", &toolkit::UIButton::isEnabled, &toolkit::UIButton::SetIsEnabled)
        .Field("onClick", &toolkit::UIButton::onClick)
        .Method("OnClick", &toolkit::UIButton::OnClick);

    bridge::Class<toolkit::UIEventListener>(lua, "UIEventListener")
        .Base<engine::Component>()
        .Static("Get", [](engine::SceneObject& go) { return toolkit::UIEventListener::Get(go); })
        .Field("onClick", &toolkit::UIEventListener::onClick);

    struct UICamera {};
    bridge::Class<UICamera>(lua, "UICamera")
        .Static("Notify", [](engine::SceneObject* go, std::string_view eventName) {
            return toolkit::UICamera::Notify(go, eventName);
        })
        .Static("Click", [](engine::SceneObject* go) { return toolkit::UICamera::Click(go); });
}

}  // namespace shell
