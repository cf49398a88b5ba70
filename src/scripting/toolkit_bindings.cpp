#include "scripting/toolkit_bindings.h"

#include <optional>

#include "bridge/bridge.h"
#include "core/class_table_lua.h"
#include "engine/color.h"
#include "toolkit/event_delegate.h"
#include "toolkit/ui_button.h"
#include "toolkit/ui_camera.h"
#include "toolkit/ui_draw_call.h"
#include "toolkit/ui_event_listener.h"
#include "toolkit/ui_label.h"
#include "toolkit/ui_progress_bar.h"
#include "toolkit/ui_sprite.h"
#include "toolkit/ui_widget.h"

namespace shell {
namespace {

using toolkit::EventDelegate;

void RegisterEventDelegateLua(bridge::LuaState& lua) {
    bridge::Class<EventDelegate>(lua, "EventDelegate")
        .Static("new", [](std::function<void()> f) { return EventDelegate(std::move(f)); })
        .Method("Execute", [](const EventDelegate& d) { d.Execute(); })
        .Property("isValid", &EventDelegate::IsValid)
        .Field("oneShot", &EventDelegate::oneShot)
        // The click list of a button, as the toolkit's scripts write it.
        .Static("Add", [](toolkit::UIButton& b, const EventDelegate& d) { b.onClick.push_back(d); })
        .Static("Set",
                [](toolkit::UIButton& b, const EventDelegate& d) { b.onClick.assign(1, d); });
}

void BindUIButtonMembers(bridge::Class<toolkit::UIButton>& c) {
    c.Property("isEnabled", &toolkit::UIButton::isEnabled, &toolkit::UIButton::SetIsEnabled)
        .Method("OnClick", &toolkit::UIButton::OnClick);
}

void BindUIEventListenerMembers(bridge::Class<toolkit::UIEventListener>& c) {
    c.Static("Get", [](engine::SceneObject& go) { return toolkit::UIEventListener::Get(go); });
}

void RegisterUICameraLua(bridge::LuaState& lua) {
    struct UICamera {};
    bridge::Class<UICamera>(lua, "UICamera")
        .Static("Notify",
                [](engine::SceneObject* go, std::string_view eventName) {
                    return toolkit::UICamera::Notify(go, eventName);
                })
        .Static("Click", [](engine::SceneObject* go) { return toolkit::UICamera::Click(go); });
}

void RegisterColorLua(bridge::LuaState& lua) {
    bridge::Class<engine::Color>(lua, "Color")
        .Static(
            "new",
            [](std::optional<float> r, std::optional<float> g, std::optional<float> b,
               std::optional<float> a) {
                return engine::Color{r.value_or(0), g.value_or(0), b.value_or(0), a.value_or(1)};
            })
        .Field("r", &engine::Color::r)
        .Field("g", &engine::Color::g)
        .Field("b", &engine::Color::b)
        .Field("a", &engine::Color::a)
        .Method("Equals", [](const engine::Color& x, const engine::Color& y) { return x == y; })
        .StaticProperty("white", [] { return engine::Color::White(); })
        .StaticProperty("black", [] { return engine::Color::Black(); })
        .StaticProperty("clear", [] { return engine::Color::Clear(); });
}

}  // namespace

void AddToolkitClasses(ClassTable& t) {
    t.Script(&RegisterEventDelegateLua)
        .Component<toolkit::UIButton>(&BindUIButtonMembers)
        .Component<toolkit::UIEventListener>(&BindUIEventListenerMembers)
        .Script(&RegisterUICameraLua)
        .Script(&RegisterColorLua)
        .Component<toolkit::UIWidget>()
        .Component<toolkit::UISprite>()
        .Component<toolkit::UILabel>()
        .Component<toolkit::UIProgressBar>()
        .Component<toolkit::UIDrawCall>();
}

}  // namespace shell
