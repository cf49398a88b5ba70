/*
 * Starts the period at construction, so a new timer waits its interval before the first call.
 */
#include "core/timer_info.h"

#include "engine/time.h"

namespace shell {

TimerInfo::TimerInfo(bridge::LuaFunction func, double interval_, std::int64_t repeat_)
    : TimerUpdate(std::move(func)),
      interval(interval_),
      repeat(repeat_),
      lastTime(engine::Time::CurrentTime()) {}

}  // namespace shell
