#include "scripting/toolkit_bindings.h"

#include <optional>

#include "bridge/bridge.h"
#include "engine/color.h"
#include "toolkit/event_delegate.h"
#include "toolkit/renderer.h"
#include "toolkit/ui_button.h"
#include "toolkit/ui_camera.h"
#include "toolkit/ui_event_listener.h"
#include "toolkit/ui_label.h"
#include "toolkit/ui_progress_bar.h"
#include "toolkit/ui_sprite.h"
#include "toolkit/ui_widget.h"
#include "ui/widgets/btn_template_lua.h"
#include "ui/widgets/confirm_dialog_lua.h"
#include "ui/widgets/map_element_id_lua.h"
#include "ui/widgets/ui_component_base_lua.h"
#include "ui/widgets/ui_effect_lua.h"
#include "ui/widgets/ui_event_lua.h"
#include "ui/widgets/ui_param_lua.h"
#include "ui/widgets/ui_widget_components.h"
#include "ui/widgets/widget_ui_base_lua.h"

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
        .Static("Set",
                [](toolkit::UIButton& b, const EventDelegate& d) { b.onClick.assign(1, d); });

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
        .Static("Notify",
                [](engine::SceneObject* go, std::string_view eventName) {
                    return toolkit::UICamera::Notify(go, eventName);
                })
        .Static("Click", [](engine::SceneObject* go) { return toolkit::UICamera::Click(go); });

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

    bridge::Class<toolkit::UIWidget>(lua, "UIWidget")
        .Base<engine::Behaviour>()
        .Property(
            "color", [](const toolkit::UIWidget& w) { return w.color(); },
            &toolkit::UIWidget::SetColor)
        .Property("alpha", &toolkit::UIWidget::alpha, &toolkit::UIWidget::SetAlpha);
    bridge::Class<toolkit::UISprite>(lua, "UISprite")
        .Base<toolkit::UIWidget>()
        .Field("spriteName", &toolkit::UISprite::spriteName);
    bridge::Class<toolkit::UILabel>(lua, "UILabel")
        .Base<toolkit::UIWidget>()
        .Field("text", &toolkit::UILabel::text);
    bridge::Class<toolkit::UIProgressBar>(lua, "UIProgressBar")
        .Base<engine::Behaviour>()
        .Property("value", &toolkit::UIProgressBar::value, &toolkit::UIProgressBar::SetValue);
    bridge::Class<toolkit::Renderer>(lua, "Renderer")
        .Base<engine::Behaviour>()
        .Field("sortingOrder", &toolkit::Renderer::sortingOrder);

    // The shell's widgets sit on the toolkit; they are bound here, right after it, so the
    // scripts see them at every VM start. Their component types are registered too, so a
    // GameObject:AddComponent("UILabel") from the scripts finds them by name.
    UIWidgetComponents::Register();
    RegisterUIComponentBaseLua(lua);
    RegisterWidgetUIBaseLua(lua);
    RegisterBtnTemplateLua(lua);
    RegisterUIEventLua(lua);
    RegisterUIEffectLua(lua);
    RegisterUIParamLua(lua);
    RegisterMapElementIdLua(lua);
    RegisterConfirmDialogLua(lua);
}

}  // namespace shell
