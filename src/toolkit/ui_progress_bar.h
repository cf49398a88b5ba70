#pragma once
// A progress bar: a fill fraction from 0 to 1. Values outside that range are clamped, and a NaN
// counts as 0, so a bad division upstream never shows a bar past its ends.

#include "engine/behaviour.h"

namespace toolkit {

class UIProgressBar : public engine::Behaviour {
  public:
    float value() const { return value_; }
    void SetValue(float value);

  private:
    float value_ = 0;
};

}  // namespace toolkit
