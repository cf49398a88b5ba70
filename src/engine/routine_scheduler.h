#pragma once
// Runs started routines for the frame loop: resumes those waiting a frame, then those whose
// time or waitable is due, then (at the end of the frame) those waiting for it. Routines run
// in the order they were started. A routine is resumed at most once per phase; a wait that
// begins during a phase is first looked at in a later one.

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/routine.h"

namespace engine {

class Clock;
class Runtime;

class RoutineScheduler {
  public:
    RoutineScheduler(Runtime& runtime, Clock& clock);
    ~RoutineScheduler();
    RoutineScheduler(const RoutineScheduler&) = delete;
    RoutineScheduler& operator=(const RoutineScheduler&) = delete;

    // Takes the frame and runs it to its first wait. `owner` may be null (a routine of the
    // runtime itself, stopped only by StopAll or the scheduler's end).
    RoutineHandle Start(RoutineFrame frame, Component* owner);
    void Stop(const RoutineHandle& routine);
    void StopAllOf(const Component* owner);
    void StopAll();

    // Phase 4 of the frame; then the end-of-frame phase.
    void RunFramePhase();
    void RunEndOfFramePhase();

    std::size_t RunningCount() const;
    // The running routines by owner, "<component type> of '<object>'" ("the runtime" for
    // routines without one).
    std::map<std::string, std::size_t> RunningByOwner() const;

    // Internal: the awaitables park here.
    void Park(RoutineRecord& record, std::coroutine_handle<> frame, RoutineWait wait, double param,
              bool (*poll)(const void*), const void* pollObject);
    void Finish(RoutineRecord& record);

  private:
    void Resume(RoutineRecord& r);
    void StopRecord(RoutineRecord& r);
    void DestroyFrame(RoutineRecord& r);
    void Compact();
    std::string Where(const RoutineRecord& r) const;

    Runtime& runtime_;
    Clock& clock_;
    std::vector<std::shared_ptr<RoutineRecord>> routines_;
    std::uint64_t pass_ = 1;
    std::size_t endOfFrameWaiters_ = 0;
    bool needsCompact_ = false;
};

}  // namespace engine
