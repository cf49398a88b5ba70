#pragma once
// A toolkit button: a click runs every callback of its click list, in the order added, while
// the button is enabled on an active object. A click arrives from the UI camera, as
// UICamera::Notify / Click, or as the "OnClick" message (SceneObject::SendMessage).
//
// With a tweenTarget (its own object when none) carrying a widget, the widget's colour shows
// the state: defaultColor, hover, pressed, and disabledColor while the button is disabled,
// each reached over `duration` seconds.

#include <string>
#include <string_view>
#include <vector>

#include "engine/behaviour.h"
#include "engine/class_description.h"
#include "engine/color.h"
#include "engine/handle.h"
#include "engine/scene_object.h"
#include "toolkit/event_delegate.h"
#include "toolkit/ui_event_receiver.h"

namespace toolkit {

class UIButton : public engine::Behaviour, public UIEventReceiver {
  public:
    enum class State { Normal = 0, Hover = 1, Pressed = 2, Disabled = 3 };

    // Whether clicks are taken; a greyed-out button is disabled.
    bool isEnabled() const { return Enabled(); }
    void SetIsEnabled(bool enabled);

    // Runs the click list (nothing while disabled or inactive).
    void OnClick() override;
    void OnHover(bool isOver) override;
    void OnPress(bool isPressed) override;
    bool ReceiveMessage(std::string_view method, const std::string& text) override;

    State state() const { return state_; }
    void SetState(State s, bool immediate);

    std::vector<EventDelegate> onClick;
    engine::Handle<engine::SceneObject> tweenTarget;
    engine::Color defaultColor{1, 1, 1, 1};
    engine::Color hover{225 / 255.0f, 200 / 255.0f, 150 / 255.0f, 1};
    engine::Color pressed{183 / 255.0f, 163 / 255.0f, 123 / 255.0f, 1};
    engine::Color disabledColor{0.5f, 0.5f, 0.5f, 1};
    float duration = 0.2f;
    // The colours apply only when the button has a widget to tint.
    bool tintWidget = true;

    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;

    template <class D>
    static void Describe(D& d) {
        d.Name("UIButton").Base(engine::kClass<engine::Behaviour>);
        d.Field("onClick", &UIButton::onClick, engine::kScriptOnly);
        d.Field("tweenTarget", &UIButton::tweenTarget);
        d.Field("defaultColor", &UIButton::defaultColor);
        d.Field("hover", &UIButton::hover);
        d.Field("pressed", &UIButton::pressed);
        d.Field("disabledColor", &UIButton::disabledColor);
        d.Field("duration", &UIButton::duration);
        d.Field("tintWidget", &UIButton::tintWidget);
    }

  private:
    State state_ = State::Normal;
    bool hovered_ = false;
    bool colourKnown_ = false;
};

}  // namespace toolkit
