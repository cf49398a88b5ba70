/*
 * Uses the scheduled function itself as the key for cancelling it: the timer manager gets the same
 * function to start and to stop.
 */
#include "ui/tweens/ui_interval.h"

#include "core/app_facade.h"
#include "core/timer_manager.h"
#include "engine/log.h"
#include "engine/scene_object.h"

namespace shell {

bridge::LuaFunction UIInterval::Interval(float interval, bridge::LuaFunction setter,
                                         std::int64_t repeat) {
    // An invalid function returns before Kill, so the running schedule goes on.
    if (!setter.IsValid()) return {};
    Kill();
    TimerManager* timers = AppFacade::Instance().timerManager();
    if (!timers) {
        engine::Log::Error("UIInterval '" + Owner().Name() +
                           "': there is no timer manager to call the function");
        return {};
    }
    handle = setter;
    timers->SetInterval(setter, interval, repeat);
    return handle;
}

void UIInterval::Kill() {
    if (!handle.IsValid()) return;
    if (TimerManager* timers = AppFacade::Instance().timerManager()) timers->CleanInterval(handle);
    // Cleared so that a second Kill, such as the one from OnDestroy, does nothing.
    handle = {};
}

}  // namespace shell
