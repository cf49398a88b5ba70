#include "toolkit/ui_widget.h"

#include <algorithm>
#include <cmath>

namespace toolkit {

namespace {
float Clamp01(float v) {
    return std::isnan(v) ? 0.0f : std::clamp(v, 0.0f, 1.0f);
}
}  // namespace

void UIWidget::SetColor(const engine::Color& color) {
    color_ = color;
    color_.a = Clamp01(color.a);
}

void UIWidget::SetAlpha(float alpha) {
    color_.a = Clamp01(alpha);
}

}  // namespace toolkit
