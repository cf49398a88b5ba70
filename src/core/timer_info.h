#pragma once
// One script timer: the Lua function the timer manager calls every `interval` seconds of game
// time, `repeat` times (0: without end). A timer whose VM has been disposed calls nothing.

#include <cstdint>

#include "bridge/lua_function.h"

namespace shell {

class TimerInfo {
  public:
    // Not stopped nor marked, no ticks yet, lastTime the current game time.
    TimerInfo(bridge::LuaFunction func, double interval, std::int64_t repeat);

    std::int64_t tick = 0;
    bool stop = false;
    // Marked for removal at the next frame step (the scripts see it as "delete").
    bool deleted = false;
    bridge::LuaFunction TimerUpdate;
    double interval = 0;
    std::int64_t repeat = 0;
    double lastTime = 0;
};

}  // namespace shell
