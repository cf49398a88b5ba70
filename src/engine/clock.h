#pragma once
// The frame clock. In the fixed mode every frame advances by the same number of seconds
// without sleeping, so runs (and tests) are deterministic; "real" time then advances by the
// same amount. In the real-time mode each frame measures the time since the previous one and
// sleeps to hold the target frame rate.

#include <cstdint>
#include <functional>

namespace engine {

enum class ClockMode { Fixed, RealTime };

class Clock {
  public:
    using TimeSource = std::function<double()>;
    using Sleeper = std::function<void(double seconds)>;

    Clock(ClockMode mode, double fixedDt, int targetFps, TimeSource source = {},
          Sleeper sleeper = {});

    // Starts a new frame: frame count, delta times, times and the fixed-step accumulator.
    void BeginFrame();
    // Takes one fixed step from the accumulator when one is due (true), else false.
    bool TakeFixedStep();

    ClockMode Mode() const { return mode_; }
    std::int64_t FrameCount() const { return frameCount_; }
    // Scaled seconds of this frame (fixedDeltaTime while a fixed step runs).
    double DeltaTime() const { return inFixedStep_ ? fixedDeltaTime_ : deltaTime_; }
    double UnscaledDeltaTime() const { return unscaledDeltaTime_; }
    // Scaled seconds since the first frame (the fixed-step time while a fixed step runs).
    double Time() const { return inFixedStep_ ? fixedTime_ : time_; }
    double UnscaledTime() const { return unscaledTime_; }
    // Real seconds since the clock was made; in the fixed mode the virtual real time.
    double RealtimeSinceStartup() const;
    double SmoothDeltaTime() const { return smoothDeltaTime_; }
    double FixedDeltaTime() const { return fixedDeltaTime_; }
    void SetFixedDeltaTime(double dt);
    double TimeScale() const { return timeScale_; }
    void SetTimeScale(double scale);
    // Longest frame the clock accounts for; a longer stall is cut to this so the fixed steps
    // do not spiral.
    double MaximumDeltaTime() const { return maximumDeltaTime_; }
    void SetMaximumDeltaTime(double dt) { maximumDeltaTime_ = dt; }
    double FrameDt() const { return fixedDt_; }
    int TargetFps() const { return targetFps_; }
    void SetTargetFps(int fps) { targetFps_ = fps; }
    // Real seconds between frames in the real-time mode with a frame limit (1 / target fps);
    // 0 in the fixed mode and without a limit, where no frame waits for its time.
    double FramePeriod() const;
    // Real seconds until the next frame is due (what BeginFrame would sleep if the frame ended
    // now); 0 where FramePeriod is 0 and once the frame has used its time.
    double FrameTimeLeft() const;
    bool InFixedStep() const { return inFixedStep_; }
    void SetInFixedStep(bool on) { inFixedStep_ = on; }

  private:
    double Now() const;

    ClockMode mode_;
    double fixedDt_;
    int targetFps_;
    TimeSource source_;
    Sleeper sleeper_;
    double start_ = 0;
    double lastFrame_ = 0;
    // When the current frame was due (real-time mode with a frame limit).
    double frameDue_ = 0;
    double virtualReal_ = 0;
    std::int64_t frameCount_ = 0;
    double deltaTime_ = 0;
    double unscaledDeltaTime_ = 0;
    double time_ = 0;
    double unscaledTime_ = 0;
    double smoothDeltaTime_ = 0;
    double fixedDeltaTime_ = 0.02;
    double fixedTime_ = 0;
    double accumulator_ = 0;
    double timeScale_ = 1;
    double maximumDeltaTime_ = 1.0 / 3.0;
    bool inFixedStep_ = false;
};

}  // namespace engine
