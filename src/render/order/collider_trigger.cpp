/*
 * Logs the entering collider's name, then runs the callback if one is set.
 */
#include "render/order/collider_trigger.h"

#include <string>

#include "engine/log.h"

namespace shell {

void ColliderTrigger::OnTriggerEnter(engine::Collider& other) {
    engine::Log::Info(std::string(kLogPrefix) + other.Name());
    // Runs a copy, so the callback may replace or clear `callback` while it is running.
    if (auto f = callback) f();
}

}  // namespace shell
