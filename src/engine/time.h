#pragma once
// The current runtime's clock, read the way components read the engine's time. All zero when
// no runtime exists.

#include <cstdint>

namespace engine {

class Time {
  public:
    // Scaled seconds of this frame (the fixed step inside FixedUpdate).
    static double DeltaTime();
    static double UnscaledDeltaTime();
    static double SmoothDeltaTime();
    // Scaled seconds since the first frame.
    static double CurrentTime();
    static double UnscaledTime();
    static double RealtimeSinceStartup();
    static std::int64_t FrameCount();
    // Real seconds between frames (0 in the fixed mode and without a frame limit) and those
    // left before the next frame is due: the idle time a frame may spend waiting.
    static double FramePeriod();
    static double FrameTimeLeft();
    static double FixedDeltaTime();
    static void SetFixedDeltaTime(double dt);
    static double TimeScale();
    static void SetTimeScale(double scale);
};

}  // namespace engine
