#include "toolkit/ui_progress_bar.h"

#include <algorithm>
#include <cmath>

namespace toolkit {

void UIProgressBar::SetValue(float value) {
    value_ = std::isnan(value) ? 0.0f : std::clamp(value, 0.0f, 1.0f);
}

}  // namespace toolkit
