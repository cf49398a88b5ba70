#include "engine/clock.h"

#include <algorithm>
#include <chrono>
#include <thread>

namespace engine {

Clock::Clock(ClockMode mode, double fixedDt, int targetFps, TimeSource source, Sleeper sleeper)
    : mode_(mode),
      fixedDt_(fixedDt > 0 ? fixedDt : 1.0 / 60.0),
      targetFps_(targetFps),
      source_(std::move(source)),
      sleeper_(std::move(sleeper)) {
    if (!source_) {
        source_ = [] {
            using namespace std::chrono;
            return duration<double>(steady_clock::now().time_since_epoch()).count();
        };
    }
    if (!sleeper_) {
        sleeper_ = [](double s) {
            if (s > 0) std::this_thread::sleep_for(std::chrono::duration<double>(s));
        };
    }
    start_ = lastFrame_ = Now();
}

double Clock::Now() const {
    return source_();
}

double Clock::RealtimeSinceStartup() const {
    return mode_ == ClockMode::Fixed ? virtualReal_ : Now() - start_;
}

double Clock::FramePeriod() const {
    return mode_ == ClockMode::RealTime && targetFps_ > 0 ? 1.0 / targetFps_ : 0.0;
}

double Clock::FrameTimeLeft() const {
    const double period = FramePeriod();
    if (period <= 0 || frameCount_ == 0) return 0.0;
    return std::max(0.0, frameDue_ + period - Now());
}

void Clock::SetFixedDeltaTime(double dt) {
    if (dt > 0) fixedDeltaTime_ = dt;
}

void Clock::SetTimeScale(double scale) {
    timeScale_ = std::max(0.0, scale);
}

void Clock::BeginFrame() {
    double dt;
    if (mode_ == ClockMode::Fixed) {
        dt = fixedDt_;
        virtualReal_ += dt;
    } else {
        double now = Now();
        // The very first frame has nothing to wait for.
        if (targetFps_ > 0 && frameCount_ > 0) {
            // Frames keep a beat: each is due one period after the previous one was due, not
            // after it woke up, so the sleep's wake-up latency does not add up frame after frame
            // (at 60 fps it made every frame some 0.2 ms late). A frame that fell a whole period
            // behind starts a new beat instead of rushing to catch up.
            const double period = 1.0 / targetFps_;
            const double due = frameDue_ + period;
            if (now < due) {
                sleeper_(due - now);
                now = Now();
            }
            frameDue_ = now - due >= period ? now : due;
        } else {
            frameDue_ = now;
        }
        dt = frameCount_ == 0 ? 0.0 : now - lastFrame_;
        lastFrame_ = now;
    }
    dt = std::clamp(dt, 0.0, maximumDeltaTime_);
    ++frameCount_;
    unscaledDeltaTime_ = dt;
    unscaledTime_ += dt;
    deltaTime_ = dt * timeScale_;
    time_ += deltaTime_;
    accumulator_ += deltaTime_;
    smoothDeltaTime_ =
        frameCount_ == 1 ? unscaledDeltaTime_ : smoothDeltaTime_ * 0.8 + unscaledDeltaTime_ * 0.2;
}

bool Clock::TakeFixedStep() {
    // A small tolerance keeps 0.02 s steps from drifting off by float rounding.
    if (accumulator_ + 1e-9 < fixedDeltaTime_) return false;
    accumulator_ -= fixedDeltaTime_;
    fixedTime_ += fixedDeltaTime_;
    return true;
}

}  // namespace engine
