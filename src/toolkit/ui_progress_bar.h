#pragma once
// A progress bar: a fill fraction from 0 to 1. Values outside that range are clamped, and a NaN
// counts as 0, so a bad division upstream never shows a bar past its ends.

#include "engine/behaviour.h"
#include "engine/class_description.h"

namespace toolkit {

class UIProgressBar : public engine::Behaviour {
  public:
    float value() const { return value_; }
    void SetValue(float value);

    template <class D>
    static void Describe(D& d) {
        d.Name("UIProgressBar").Base(engine::kClass<engine::Behaviour>);
        d.Property("value", &UIProgressBar::value, &UIProgressBar::SetValue);
    }

  private:
    float value_ = 0;
};

}  // namespace toolkit
