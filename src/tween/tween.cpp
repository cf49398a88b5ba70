/*
 * Runs one tween from its creation to its end. Advance uses up the delay, captures the start value
 * once, then applies the eased position within the current loop. The last step goes through
 * Kill(true), so a tween that runs out and one completed by hand share the same end code.
 */
#include "tween/tween.h"

#include <cmath>

#include "engine/time.h"
#include "tween/tweens.h"

namespace tween {

// A negative, infinite or NaN duration becomes 0. ease_ is resolved here, so it is not left Unset.
Tween::Tween(float duration)
    : duration_(std::isfinite(duration) && duration > 0 ? duration : 0),
      ease_(Tweens::defaultEase == Ease::Unset ? Ease::OutQuad : Tweens::defaultEase),
      createdFrame_(engine::Time::FrameCount()) {}

Tween& Tween::SetEase(Ease e) {
    ease_ = e == Ease::Unset
                ? (Tweens::defaultEase == Ease::Unset ? Ease::OutQuad : Tweens::defaultEase)
                : e;
    return *this;
}

Tween& Tween::SetDelay(float seconds) {
    delay_ = std::isfinite(seconds) && seconds > 0 ? seconds : 0;
    // Setting a delay during the wait starts the wait again; once the tween has started, only the
    // reported delay changes.
    if (!started_) delayLeft_ = delay_;
    return *this;
}

Tween& Tween::SetLoops(int loops, LoopType type) {
    loops_ = loops < 0 ? -1 : (loops == 0 ? 1 : loops);
    loopType_ = type;
    return *this;
}

Tween& Tween::SetIgnoreTimeScale(bool ignore) {
    ignoreTimeScale_ = ignore;
    return *this;
}

Tween& Tween::OnUpdate(std::function<void()> f) {
    onUpdate_ = std::move(f);
    return *this;
}

Tween& Tween::OnComplete(std::function<void()> f) {
    onComplete_ = std::move(f);
    return *this;
}

Tween& Tween::OnKill(std::function<void()> f) {
    onKill_ = std::move(f);
    return *this;
}

Tween& Tween::SetTarget(engine::Object* target, std::string property) {
    target_ = engine::Handle<engine::Object>(target);
    hasTarget_ = target != nullptr;
    property_ = std::move(property);
    // Must come after the target and property are stored, since KillOthers compares both.
    if (hasTarget_ && !property_.empty()) Tweens::KillOthers(*this);
    return *this;
}

void Tween::Kill(bool complete) {
    if (!active_) return;
    if (complete) {
        if (hasTarget_ && !target_.Get()) {
            Finish(false);
            return;
        }
        if (!started_) {
            started_ = true;
            Capture();
        }
        bool yoyoBack = loopType_ == LoopType::Yoyo && loops_ > 0 && loops_ % 2 == 0;
        Apply(Evaluate(ease_, yoyoBack ? 0.0f : 1.0f));
        if (onUpdate_) onUpdate_();
    }
    Finish(complete);
}

void Tween::Finish(bool runComplete) {
    // Cleared before the callbacks, so a Kill from inside one returns at once.
    active_ = false;
    complete_ = runComplete;
    // Copies: a callback may drop the tween's last reference or set new callbacks.
    auto onComplete = onComplete_;
    auto onKill = onKill_;
    if (runComplete && onComplete) onComplete();
    if (onKill) onKill();
}

void Tween::Advance(double dt) {
    if (!active_ || paused_) return;
    if (hasTarget_ && !target_.Get()) {
        Finish(false);
        return;
    }
    if (delayLeft_ > 0) {
        if (dt < delayLeft_ - 1e-9) {
            delayLeft_ -= dt;
            return;
        }
        // The rest of the step counts as running time: with 0.05 s of delay left and a step of 0.1
        // s, the tween runs 0.05 s.
        dt -= delayLeft_;
        delayLeft_ = 0;
    }
    if (!started_) {
        started_ = true;
        Capture();
    }
    elapsed_ += dt;
    // A little slack: ten frames of 0.1 s add up to just under 1 in binary.
    const double eps = 1e-6;
    if (loops_ > 0 && elapsed_ >= static_cast<double>(duration_) * loops_ - eps) {
        Kill(true);
        return;
    }
    if (duration_ <= 0) {
        Apply(Evaluate(ease_, 1));
    } else {
        // For a yoyo of 1 s at 1.25 s, loop is 1 and local 0.25, so p runs back to 0.75. The slack
        // can round loop up just before a boundary, which makes the remainder slightly negative;
        // hence the clamp to 0.
        double loop = std::floor((elapsed_ + eps) / duration_);
        double local = std::max(0.0, elapsed_ - loop * duration_) / duration_;
        bool back = loopType_ == LoopType::Yoyo && static_cast<long long>(loop) % 2 == 1;
        float p = static_cast<float>(back ? 1 - local : local);
        Apply(Evaluate(ease_, p));
    }
    if (onUpdate_) onUpdate_();
}

}  // namespace tween
