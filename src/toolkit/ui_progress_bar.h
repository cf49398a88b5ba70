#pragma once
// A progress bar: a fill fraction from 0 to 1. Values outside that range are clamped, and a NaN
// counts as 0, so a bad division upstream never shows a bar past its ends.
//
// With a foregroundWidget the bar shows the value: a filled sprite takes it as its fill amount,
// any other widget as the part of its rectangle drawn, from the side fillDirection starts at.
// numberOfSteps (2 or more) snaps the value to that many even steps. onChange runs when the
// value changes.

#include <vector>

#include "engine/behaviour.h"
#include "engine/class_description.h"
#include "engine/handle.h"
#include "toolkit/event_delegate.h"

namespace toolkit {

class UIWidget;

class UIProgressBar : public engine::Behaviour {
  public:
    enum class FillDirection { LeftToRight = 0, RightToLeft = 1, BottomToTop = 2, TopToBottom = 3 };

    float value() const { return value_; }
    void SetValue(float value);

    engine::Handle<UIWidget> foregroundWidget;
    engine::Handle<UIWidget> backgroundWidget;
    FillDirection fillDirection = FillDirection::LeftToRight;
    int numberOfSteps = 0;
    std::vector<EventDelegate> onChange;

    // Shows the value on the foreground now.
    void ForceUpdate();
    void Start() override { ForceUpdate(); }

    template <class D>
    static void Describe(D& d) {
        d.Name("UIProgressBar").Base(engine::kClass<engine::Behaviour>);
        d.Property("value", &UIProgressBar::value, &UIProgressBar::SetValue);
        d.Field("foregroundWidget", &UIProgressBar::foregroundWidget);
        d.Field("backgroundWidget", &UIProgressBar::backgroundWidget);
        d.Field("fillDirection", &UIProgressBar::fillDirection);
        d.Field("numberOfSteps", &UIProgressBar::numberOfSteps);
        d.Field("onChange", &UIProgressBar::onChange, engine::kScriptOnly);
    }

  private:
    float value_ = 0;
};

}  // namespace toolkit
