/*
 * Advances a factor between 0 and 1 by the frame time and passes its eased value to OnUpdate,
 * which a subclass turns into something visible. Play sets the direction and enables the
 * component; Update then does the work until a Once tween reaches an end and disables itself.
 */
#include "toolkit/ui_tweener.h"

#include <algorithm>
#include <cmath>

#include "engine/time.h"
#include "toolkit/ui_widget.h"

namespace toolkit {

void UITweener::SetTweenFactor(float f) {
    factor_ = std::isnan(f) ? 0.0f : std::clamp(f, 0.0f, 1.0f);
}

// Leaves factor_ as it is, so reversing at 0.4 runs back from 0.4. Call ResetToBeginning after it
// to start from that direction's own end.
void UITweener::Play(bool forward) {
    forward_ = forward;
    delayLeft_ = delay;
    started_ = true;
    SetEnabled(true);
}

void UITweener::ResetToBeginning() {
    factor_ = forward_ ? 0.0f : 1.0f;
    delayLeft_ = delay;
    Sample(factor_, false);
}

void UITweener::Sample(float factor, bool isFinished) {
    float f = std::clamp(factor, 0.0f, 1.0f);
    OnUpdate(tween::Evaluate(method, f), isFinished);
}

void UITweener::Update() {
    float dt = static_cast<float>(ignoreTimeScale ? engine::Time::UnscaledDeltaTime()
                                                  : engine::Time::DeltaTime());
    if (!started_) {
        started_ = true;
        delayLeft_ = delay;
    }
    if (delayLeft_ > 0) {
        delayLeft_ -= dt;
        if (delayLeft_ > 0) return;
        // Time beyond the delay counts towards the tween: 0.1 left and a frame of 0.25 leave 0.15
        // to play.
        dt = -delayLeft_;
        delayLeft_ = 0;
    }
    float step = duration > 0 ? dt / duration : 1;
    factor_ += forward_ ? step : -step;
    bool finished = false;
    if (style == Style::Loop) {
        // Keeps the overshoot so the loop's pace stays even: 1.25 becomes 0.25, and in reverse
        // -0.25 becomes 0.75.
        if (factor_ > 1) factor_ -= std::floor(factor_);
        if (factor_ < 0) factor_ += std::ceil(-factor_);
    } else if (style == Style::PingPong) {
        if (factor_ > 1) {
            factor_ = 2 - factor_;
            forward_ = false;
        } else if (factor_ < 0) {
            factor_ = -factor_;
            forward_ = true;
        }
    } else if (factor_ >= 1 || factor_ <= 0) {
        factor_ = std::clamp(factor_, 0.0f, 1.0f);
        finished = true;
    }
    Sample(factor_, finished);
    if (finished) {
        // Switched off before the callbacks run, so one that calls Play again leaves the tween
        // enabled.
        SetEnabled(false);
        started_ = false;
        EventDelegate::Execute(onFinished);
    }
}

void TweenColor::OnUpdate(float e, bool) {
    if (UIWidget* w = GetComponent<UIWidget>())
        w->SetColor({from.r + (to.r - from.r) * e, from.g + (to.g - from.g) * e,
                     from.b + (to.b - from.b) * e, from.a + (to.a - from.a) * e});
}

}  // namespace toolkit
