/*
 * Forwards reads and writes to the clock of the current runtime, looked up afresh at each call, so
 * no clock pointer is kept beyond its runtime. Without a runtime, reads return a fixed fallback
 * and the setters do nothing.
 */
#include "engine/time.h"

#include "engine/runtime.h"

namespace engine {

namespace {
const Clock* C() {
    Runtime* rt = Runtime::Current();
    return rt ? &rt->GetClock() : nullptr;
}
}  // namespace

double Time::DeltaTime() {
    return C() ? C()->DeltaTime() : 0;
}
double Time::UnscaledDeltaTime() {
    return C() ? C()->UnscaledDeltaTime() : 0;
}
double Time::SmoothDeltaTime() {
    return C() ? C()->SmoothDeltaTime() : 0;
}
double Time::CurrentTime() {
    return C() ? C()->Time() : 0;
}
double Time::UnscaledTime() {
    return C() ? C()->UnscaledTime() : 0;
}
double Time::RealtimeSinceStartup() {
    return C() ? C()->RealtimeSinceStartup() : 0;
}
std::int64_t Time::FrameCount() {
    return C() ? C()->FrameCount() : 0;
}
double Time::FramePeriod() {
    return C() ? C()->FramePeriod() : 0;
}
double Time::FrameTimeLeft() {
    return C() ? C()->FrameTimeLeft() : 0;
}
double Time::FixedDeltaTime() {
    // The fallback is 0.02, or 50 steps a second, so dividing by the step still gives a finite
    // number.
    return C() ? C()->FixedDeltaTime() : 0.02;
}
void Time::SetFixedDeltaTime(double dt) {
    if (Runtime* rt = Runtime::Current()) rt->GetClock().SetFixedDeltaTime(dt);
}
double Time::TimeScale() {
    // A scale of 1 leaves time unscaled.
    return C() ? C()->TimeScale() : 1;
}
void Time::SetTimeScale(double scale) {
    if (Runtime* rt = Runtime::Current()) rt->GetClock().SetTimeScale(scale);
}

}  // namespace engine
