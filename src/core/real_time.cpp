/*
 * Forwards both readings to the engine's clock and keeps no state.
 */
#include "core/real_time.h"

#include "engine/time.h"

namespace shell {

double RealTime::time() {
    return engine::Time::RealtimeSinceStartup();
}
double RealTime::deltaTime() {
    return engine::Time::UnscaledDeltaTime();
}

}  // namespace shell
