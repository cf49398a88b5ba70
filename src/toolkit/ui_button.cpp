/*
 * Runs click callbacks and tints a widget to show the button's state. Pointer events and enabling
 * or disabling all lead to SetState, which records the state and then sets the colour at once or
 * fades to it. Awake must have read the widget's colour before any tinting happens.
 */
#include "toolkit/ui_button.h"

#include "toolkit/ui_widget.h"
#include "tween/tweens.h"

namespace toolkit {

void UIButton::Awake() {
    if (!tweenTarget.Get()) tweenTarget = engine::Handle<engine::SceneObject>(&Owner());
    // The colour the widget has in the scene is the normal one.
    if (engine::SceneObject* t = tweenTarget.Get())
        if (UIWidget* w = t->GetComponent<UIWidget>()) {
            defaultColor = w->color();
            // Until this is set SetState only records the state, so the placeholder defaultColor
            // never replaces the widget's own colour.
            colourKnown_ = true;
        }
}

void UIButton::OnEnable() {
    SetState(hovered_ ? State::Hover : State::Normal, true);
}

void UIButton::OnDisable() {
    SetState(State::Disabled, true);
}

void UIButton::SetIsEnabled(bool enabled) {
    SetEnabled(enabled);
}

void UIButton::OnClick() {
    if (!IsActiveAndEnabled()) return;
    EventDelegate::Execute(onClick);
}

void UIButton::OnHover(bool isOver) {
    // Remembered even while pressed or disabled, so that a later release or enable picks the right
    // colour: pressed, pointer moved off, released gives Normal.
    hovered_ = isOver;
    if (IsActiveAndEnabled() && state_ != State::Pressed)
        SetState(isOver ? State::Hover : State::Normal, false);
}

void UIButton::OnPress(bool isPressed) {
    if (!IsActiveAndEnabled()) return;
    SetState(isPressed ? State::Pressed : (hovered_ ? State::Hover : State::Normal), false);
}

void UIButton::SetState(State s, bool immediate) {
    state_ = s;
    if (!tintWidget || !colourKnown_) return;
    engine::SceneObject* t = tweenTarget.Get();
    UIWidget* w = t ? t->GetComponent<UIWidget>() : nullptr;
    if (!w) return;
    engine::Color c = s == State::Hover      ? hover
                      : s == State::Pressed  ? pressed
                      : s == State::Disabled ? disabledColor
                                             : defaultColor;
    if (immediate || duration <= 0) {
        // A fade still running would overwrite the colour set here.
        tween::Tweens::Kill(w);
        w->SetColor(c);
        return;
    }
    // The fade may outlast the widget, so its callbacks go through a handle and check it on each
    // use.
    engine::Handle<UIWidget> h(w);
    tween::Tweens::To(std::function<engine::Color()>(
                          [h] { return h.Get() ? h.Get()->color() : engine::Color{}; }),
                      std::function<void(engine::Color)>([h](engine::Color v) {
                          if (UIWidget* x = h.Get()) x->SetColor(v);
                      }),
                      c, duration)
        ->SetEase(tween::Ease::Linear)
        .SetIgnoreTimeScale(true)
        .SetTarget(w, "color");
}

bool UIButton::ReceiveMessage(std::string_view method, const std::string& text) {
    if (method == "OnClick") {
        OnClick();
        // The message counts as handled even when OnClick ignores it because the button is
        // disabled.
        return true;
    }
    return engine::Behaviour::ReceiveMessage(method, text);
}

}  // namespace toolkit
