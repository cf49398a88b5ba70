/*
 * Binds the timers with their state open to scripts: Update reads the fields afresh each frame, so
 * a changed interval or repeat applies from the next check.
 */
#include "core/timer_manager_lua.h"

#include <cstdint>

#include "bridge/bridge.h"
#include "core/timer_info.h"
#include "core/timer_manager.h"

namespace shell {

void RegisterTimerManagerLua(bridge::LuaState& lua) {
    // "repeat" is a Lua keyword, so scripts must write timer["repeat"]. A timer built with this
    // constructor does not run until AddTimerEvent lists it.
    bridge::Class<TimerInfo>(lua, "TimerInfo")
        .Constructor<bridge::LuaFunction, double, std::int64_t>()
        .Field("tick", &TimerInfo::tick)
        .Field("stop", &TimerInfo::stop)
        .Field("delete", &TimerInfo::deleted)
        .Field("TimerUpdate", &TimerInfo::TimerUpdate)
        .Field("interval", &TimerInfo::interval)
        .Field("repeat", &TimerInfo::repeat)
        .Field("lastTime", &TimerInfo::lastTime);

    // Leaving out the last argument of SetInterval gives repeat 0, a timer without end.
    bridge::Class<TimerManager>(lua, "TimerManager")
        .Base<Manager>()
        .Method("SetInterval", &TimerManager::SetInterval, bridge::Defaults(std::int64_t{0}))
        .Method("CleanInterval", &TimerManager::CleanInterval)
        .Method("AddTimerEvent", &TimerManager::AddTimerEvent)
        .Method("RemoveTimerEvent", &TimerManager::RemoveTimerEvent)
        .Method("StopTimerEvent", &TimerManager::StopTimerEvent)
        .Method("ResumeTimerEvent", &TimerManager::ResumeTimerEvent)
        .Field("Interval", &TimerManager::Interval);
}

}  // namespace shell

// Instantiates the pointer conversion here, whether or not the bindings above use it.
template struct bridge::ErasedConvert<shell::TimerManager*>;
