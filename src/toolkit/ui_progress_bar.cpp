/*
 * Keeps a bar's fraction within 0 to 1 and shows it on the foreground sprite. SetValue cleans and
 * stores the number, redraws through ForceUpdate and then runs onChange, so handlers already read
 * the new value.
 */
#include "toolkit/ui_progress_bar.h"

#include <algorithm>
#include <cmath>

#include "toolkit/ui_basic_sprite.h"

namespace toolkit {

void UIProgressBar::SetValue(float value) {
    float v = std::isnan(value) ? 0.0f : std::clamp(value, 0.0f, 1.0f);
    // The count includes both ends: with 5 steps the value lands on quarters, so 0.6 becomes
    // round(2.4) / 4 = 0.5. A count of 1 would divide by zero.
    if (numberOfSteps > 1) {
        float steps = static_cast<float>(numberOfSteps - 1);
        v = std::round(v * steps) / steps;
    }
    if (v == value_) return;
    value_ = v;
    ForceUpdate();
    EventDelegate::Execute(onChange);
}

void UIProgressBar::ForceUpdate() {
    UIWidget* fg = foregroundWidget.Get();
    if (!fg) return;
    bool reverse =
        fillDirection == FillDirection::RightToLeft || fillDirection == FillDirection::TopToBottom;
    bool vertical =
        fillDirection == FillDirection::BottomToTop || fillDirection == FillDirection::TopToBottom;
    auto* sprite = dynamic_cast<UIBasicSprite*>(fg);
    if (sprite && sprite->type() == UIBasicSprite::Type::Filled) {
        sprite->SetFillDirection(vertical ? UIBasicSprite::FillDirection::Vertical
                                          : UIBasicSprite::FillDirection::Horizontal);
        sprite->SetInvert(reverse);
        sprite->SetFillAmount(value_);
        return;
    }
    if (!sprite) return;
    // Left, bottom, right and top as fractions, of which one edge moves: RightToLeft at 0.25 sets
    // x to 0.75, leaving the right quarter.
    engine::Vector4 r{0, 0, 1, 1};
    if (vertical) {
        if (reverse)
            r.y = 1 - value_;
        else
            r.w = value_;
    } else {
        if (reverse)
            r.x = 1 - value_;
        else
            r.z = value_;
    }
    sprite->SetDrawRegion(r);
}

}  // namespace toolkit
