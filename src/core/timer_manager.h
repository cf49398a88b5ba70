#pragma once
// Runs the scripts' repeating timers: each frame every due timer's function is called once, in
// list order. A timer never fires in the frame it was made, and its next period counts from
// the frame it fired in. Marked timers stop at once and leave the list in the next frame step.
// Main thread only.

#include <cstdint>
#include <memory>
#include <vector>

#include "bridge/lua_function.h"
#include "core/manager.h"
#include "core/timer_info.h"

namespace shell {

class TimerManager : public Manager {
  public:
    void Update() override;

    // Makes a timer for the function and appends it; the timer is returned for the caller's
    // later Stop/Resume/RemoveTimerEvent.
    std::shared_ptr<TimerInfo> SetInterval(bridge::LuaFunction func, double interval,
                                           std::int64_t repeat);
    // Marks for removal every timer of that function.
    void CleanInterval(const bridge::LuaFunction& func);
    // Appends the timer unless that same timer is already listed.
    void AddTimerEvent(const std::shared_ptr<TimerInfo>& info);
    // The next three do nothing for a timer that is not listed.
    void RemoveTimerEvent(const std::shared_ptr<TimerInfo>& info);
    void StopTimerEvent(const std::shared_ptr<TimerInfo>& info);
    void ResumeTimerEvent(const std::shared_ptr<TimerInfo>& info);

    // Kept for the scripts; the timers do not read it.
    double Interval = 0;

    const std::vector<std::shared_ptr<TimerInfo>>& Objects() const { return objects; }

  private:
    bool Contains(const std::shared_ptr<TimerInfo>& info) const;

    std::vector<std::shared_ptr<TimerInfo>> objects;
};

}  // namespace shell
