#pragma once
// Value tweens: a float, vector, colour or rotation moved towards a target over a duration.
//
//     auto t = tween::Tweens::LocalRotate(transform, {0, 15, 0}, 0.1f);
//     t->SetEase(tween::Ease::OutBack).OnComplete([] { ... });
//
// Timing: a tween waits `delay` seconds, then runs `duration` seconds per loop; with loops > 1
// it restarts (Restart) or runs back (Yoyo) each time; loops -1 runs until killed. Tweens
// advance once per frame in the Update phase of the frame loop (step 3 of Runtime::Step), on
// the object "[Tweens]" (kept across scene loads), by the frame's scaled time, or its unscaled
// time with ignoreTimeScale; a tween made during a frame first moves in the next one. So on
// the virtual clock a tween of duration d reaches its end after exactly ceil(d / dt) frames.
//
// Each update sets the value and then calls onUpdate; the last one sets the end value (the
// start value after an even number of yoyo loops), then onComplete runs. Kill() stops where
// it is (no onComplete); Kill(true) jumps to the end first and runs onComplete. A tween with
// a target object stops quietly once that object is destroyed.
//
// One tween per target and property: a new tween on the same target and property (a
// transform's "localPosition", "localRotation" ...) kills the running one without completing
// it; tweens without a property are simply added.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "engine/handle.h"
#include "engine/object.h"
#include "tween/ease.h"

namespace tween {

enum class LoopType { Restart = 0, Yoyo = 1 };

class Tween : public std::enable_shared_from_this<Tween> {
  public:
    virtual ~Tween() = default;

    Tween& SetEase(Ease e);
    Tween& SetDelay(float seconds);
    Tween& SetLoops(int loops, LoopType type = LoopType::Restart);
    Tween& SetIgnoreTimeScale(bool ignore);
    Tween& OnUpdate(std::function<void()> f);
    Tween& OnComplete(std::function<void()> f);
    Tween& OnKill(std::function<void()> f);
    // Names what the tween moves; another live tween of the same target and property is
    // killed. A destroyed target stops the tween.
    Tween& SetTarget(engine::Object* target, std::string property = {});

    void Kill(bool complete = false);
    void Complete() { Kill(true); }
    void Pause() { paused_ = true; }
    void Play() { paused_ = false; }

    bool IsActive() const { return active_; }
    bool IsPlaying() const { return active_ && !paused_; }
    bool IsComplete() const { return complete_; }
    float Duration() const { return duration_; }
    float Delay() const { return delay_; }
    Ease GetEase() const { return ease_; }
    int Loops() const { return loops_; }
    LoopType GetLoopType() const { return loopType_; }
    bool IgnoreTimeScale() const { return ignoreTimeScale_; }
    // Seconds run after the delay.
    double Elapsed() const { return elapsed_; }
    engine::Object* Target() const { return target_.Get(); }
    const std::string& Property() const { return property_; }

    // Moves the tween on by `dt` seconds (the manager's step; tests may call it).
    void Advance(double dt);

  protected:
    explicit Tween(float duration);
    // Reads the start value when the tween starts (after its delay).
    virtual void Capture() {}
    // Sets the value for eased progress `p` (0 at the start value, 1 at the end).
    virtual void Apply(float p) = 0;

  private:
    friend class Tweens;
    friend class TweenManager;
    void Finish(bool runComplete);

    float duration_;
    float delay_ = 0;
    double delayLeft_ = 0;
    double elapsed_ = 0;
    Ease ease_ = Ease::Unset;
    int loops_ = 1;
    LoopType loopType_ = LoopType::Restart;
    bool ignoreTimeScale_ = false;
    bool active_ = true;
    bool paused_ = false;
    bool started_ = false;
    bool complete_ = false;
    bool hasTarget_ = false;
    engine::Handle<engine::Object> target_;
    std::string property_;
    std::int64_t createdFrame_ = -1;
    std::function<void()> onUpdate_, onComplete_, onKill_;
};

}  // namespace tween
