/*
 * Keeps the script timers in one list and calls the due ones each frame. The other methods only
 * append to the list or set flags; Update alone erases, before it starts its walk. A timer's
 * function may therefore stop or remove any timer, itself included, without upsetting the loop.
 */
#include "core/timer_manager.h"

#include <algorithm>
#include <exception>

#include "engine/runtime.h"
#include "engine/time.h"

namespace shell {

std::shared_ptr<TimerInfo> TimerManager::SetInterval(bridge::LuaFunction func, double interval,
                                                     std::int64_t repeat) {
    auto info = std::make_shared<TimerInfo>(std::move(func), interval, repeat);
    objects.push_back(info);
    return info;
}

void TimerManager::CleanInterval(const bridge::LuaFunction& func) {
    for (const auto& info : objects)
        if (info->TimerUpdate == func) info->deleted = true;
}

bool TimerManager::Contains(const std::shared_ptr<TimerInfo>& info) const {
    return info && std::find(objects.begin(), objects.end(), info) != objects.end();
}

void TimerManager::AddTimerEvent(const std::shared_ptr<TimerInfo>& info) {
    if (info && !Contains(info)) objects.push_back(info);
}

void TimerManager::RemoveTimerEvent(const std::shared_ptr<TimerInfo>& info) {
    if (Contains(info)) info->deleted = true;
}

void TimerManager::StopTimerEvent(const std::shared_ptr<TimerInfo>& info) {
    if (Contains(info)) info->stop = true;
}

// lastTime is left as it was, so a timer stopped for longer than its interval is due as soon as it
// resumes.
void TimerManager::ResumeTimerEvent(const std::shared_ptr<TimerInfo>& info) {
    if (Contains(info)) info->stop = false;
}

void TimerManager::Update() {
    if (objects.empty()) return;
    std::erase_if(objects, [](const std::shared_ptr<TimerInfo>& info) { return info->deleted; });

    const double now = engine::Time::CurrentTime();
    // By index: a timer's function may add timers (they are not due in the frame they are made).
    for (std::size_t i = 0; i < objects.size(); ++i) {
        // Points at the timer, not at its slot, because a timer added during the call may move the
        // vector's storage.
        TimerInfo* info = objects[i].get();
        if (info->deleted || info->stop) continue;
        // The first test keeps a zero interval from firing in the frame the timer was made. With
        // interval 1 and lastTime 10, a frame at 11.2 fires, and the next call is due from about
        // 12.2.
        if (info->lastTime < now && now - info->lastTime >= info->interval) {
            // One failing timer is reported and the others still fire this frame.
            try {
                info->TimerUpdate.Call<void>();
            } catch (...) {
                if (engine::Runtime* runtime = engine::Runtime::Current())
                    runtime->ReportException(std::current_exception(),
                                             "TimerManager.Update (timer function)");
                else
                    throw;
            }
            // A failed call that was reported gets here too, so it waits its interval and counts
            // toward the repeat limit.
            info->lastTime = now;
            ++info->tick;
        }
        if (info->repeat != 0 && info->tick == info->repeat) info->deleted = true;
    }
}

}  // namespace shell
