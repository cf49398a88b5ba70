/*
 * Keeps one shared record per started coroutine and drives it from wait to wait. Start runs a
 * frame until it first suspends; an awaitable then calls Park, which notes the wait in the record,
 * and a later phase finds the wait due and calls Resume. Finish only marks a record as ended,
 * because the coroutine may still be on the stack. Its frame is destroyed afterwards, and Compact
 * drops the record from the list later still.
 */
#include "engine/routine_scheduler.h"

#include <algorithm>

#include "engine/clock.h"
#include "engine/component.h"
#include "engine/runtime.h"
#include "engine/scene_object.h"

namespace engine {

namespace detail {
// The awaiter templates in routine.h see RoutineScheduler only as a forward declaration, so they
// reach it through these two functions.
void ParkRoutine(RoutineRecord& record, std::coroutine_handle<> frame, RoutineWait wait,
                 double param, bool (*poll)(const void*), const void* pollObject) {
    record.scheduler->Park(record, frame, wait, param, poll, pollObject);
}
void FinishRoutine(RoutineRecord& record) {
    record.scheduler->Finish(record);
}
}  // namespace detail

namespace {
// Float sums of frame times (0.1 + 0.1 + ...) must not miss a due time by a rounding error.
constexpr double kTimeSlack = 1e-9;
}  // namespace

RoutineScheduler::RoutineScheduler(Runtime& runtime, Clock& clock)
    : runtime_(runtime), clock_(clock) {}

RoutineScheduler::~RoutineScheduler() {
    StopAll();
}

// An empty frame gives a handle that is already done. A routine that never waits has also
// finished, and its frame is gone, by the time this returns.
RoutineHandle RoutineScheduler::Start(RoutineFrame frame, Component* owner) {
    auto rec = std::make_shared<RoutineRecord>();
    if (!frame.handle) {
        rec->finished = true;
        return RoutineHandle(rec);
    }
    rec->scheduler = this;
    rec->owner = owner;
    rec->root = frame.handle;
    rec->leaf = frame.handle;
    // Must be set before Resume, since the first co_await finds the scheduler through this
    // pointer.
    frame.promise->record = rec.get();
    if (owner) {
        ++owner->routineCount_;
        rec->counted = true;
    }
    routines_.push_back(rec);
    Resume(*rec);
    return RoutineHandle(std::move(rec));
}

void RoutineScheduler::Park(RoutineRecord& r, std::coroutine_handle<> frame, RoutineWait wait,
                            double param, bool (*poll)(const void*), const void* pollObject) {
    r.leaf = frame;
    r.wait = wait;
    // The frame phase wants an older frame number, the end-of-frame phase an older pass. Parked on
    // EndOfFrame in pass 2, a routine wakes in pass 3 of the same frame; parked again during pass
    // 3, it waits for the next frame.
    r.waitFrame = clock_.FrameCount();
    r.waitPass = pass_;
    switch (wait) {
        case RoutineWait::Seconds:
            // At time 2.0, Seconds{0.5} is due at 2.5. Zero or a negative value still waits for
            // the next frame because of waitFrame.
            r.until = clock_.Time() + param;
            break;
        case RoutineWait::RealSeconds:
            r.until = clock_.RealtimeSinceStartup() + param;
            break;
        case RoutineWait::Waitable:
            r.poll = poll;
            r.pollObject = pollObject;
            break;
        default:
            break;
    }
}

void RoutineScheduler::Finish(RoutineRecord& r) {
    // A routine that stopped itself gets here a second time when it reaches its end, and must not
    // lower the owner's count twice.
    if (r.finished) return;
    r.finished = true;
    r.wait = RoutineWait::None;
    if (r.counted) {
        --r.owner->routineCount_;
        r.counted = false;
    }
    needsCompact_ = true;
}

void RoutineScheduler::Resume(RoutineRecord& r) {
    r.wait = RoutineWait::None;
    r.running = true;
    r.leaf.resume();
    r.running = false;
    if (r.finished) {
        // The coroutine is suspended by now, so its frame can go. The error lives in the record
        // and outlasts it.
        DestroyFrame(r);
        if (r.failed && r.error) runtime_.ReportException(r.error, Where(r));
    }
}

void RoutineScheduler::DestroyFrame(RoutineRecord& r) {
    if (!r.root) return;
    // The root is cleared first, so a nested call from a destructor in the frame finds nothing to
    // destroy.
    auto h = std::exchange(r.root, {});
    r.leaf = {};
    // The outermost frame owns the awaited children, so this frees the whole chain.
    h.destroy();
}

void RoutineScheduler::StopRecord(RoutineRecord& r) {
    if (r.finished) return;
    r.stopped = true;
    Finish(r);
    // A routine that stops itself is still on the stack; Resume frees it when it yields.
    if (!r.running) DestroyFrame(r);
}

void RoutineScheduler::Stop(const RoutineHandle& routine) {
    // Ignores empty handles and those of another scheduler.
    if (auto& rec = routine.Record(); rec && rec->scheduler == this) StopRecord(*rec);
}

void RoutineScheduler::StopAllOf(const Component* owner) {
    if (!owner || owner->routineCount_ == 0) return;
    // Ends early once the owner's count reaches zero.
    for (std::size_t i = 0; i < routines_.size() && owner->routineCount_ > 0; ++i) {
        auto* r = routines_[i].get();
        if (r->owner == owner && !r->finished) StopRecord(*r);
    }
}

void RoutineScheduler::StopAll() {
    for (std::size_t i = 0; i < routines_.size(); ++i) StopRecord(*routines_[i]);
    Compact();
}

void RoutineScheduler::RunFramePhase() {
    ++pass_;
    const std::int64_t frame = clock_.FrameCount();
    // Routines started during this phase are appended past n and are not visited.
    const std::size_t n = routines_.size();
    for (std::size_t i = 0; i < n; ++i) {
        RoutineRecord* r = routines_[i].get();
        // The finished test is needed because a routine that stopped itself can still park once
        // more, which sets wait again.
        if (r->wait == RoutineWait::NextFrame && r->waitFrame < frame && !r->finished) Resume(*r);
    }
    for (std::size_t i = 0; i < n; ++i) {
        RoutineRecord* r = routines_[i].get();
        if (r->finished || r->waitFrame >= frame) continue;
        switch (r->wait) {
            case RoutineWait::Seconds:
                // Ten steps of 0.1 add up to 0.9999999999999999, which the slack lets count as 1.
                if (clock_.Time() + kTimeSlack >= r->until) Resume(*r);
                break;
            case RoutineWait::RealSeconds:
                if (clock_.RealtimeSinceStartup() + kTimeSlack >= r->until) Resume(*r);
                break;
            case RoutineWait::Waitable: {
                bool keep;
                try {
                    keep = r->poll(r->pollObject);
                } catch (...) {
                    auto error = std::current_exception();
                    // Built before the frame is destroyed, as that runs the destructors of the
                    // routine's locals.
                    std::string where = Where(*r);
                    r->failed = true;
                    r->error = error;
                    StopRecord(*r);
                    // StopRecord marks the record as stopped, but the handle should read as
                    // failed. The routine is never resumed with this error, so it cannot catch it
                    // around its co_await.
                    r->stopped = false;
                    runtime_.ReportException(error, where);
                    break;
                }
                if (!keep) Resume(*r);
                break;
            }
            default:
                break;
        }
    }
}

void RoutineScheduler::RunEndOfFramePhase() {
    const std::uint64_t pass = ++pass_;
    const std::size_t n = routines_.size();
    for (std::size_t i = 0; i < n; ++i) {
        RoutineRecord* r = routines_[i].get();
        if (r->wait == RoutineWait::EndOfFrame && r->waitPass < pass && !r->finished) Resume(*r);
    }
    Compact();
}

void RoutineScheduler::Compact() {
    if (!needsCompact_) return;
    needsCompact_ = false;
    std::erase_if(routines_, [](const std::shared_ptr<RoutineRecord>& r) {
        // A record still running is kept because Resume uses it after the coroutine yields.
        // Handles keep erased records alive.
        return r->finished && !r->running;
    });
}

std::size_t RoutineScheduler::RunningCount() const {
    return static_cast<std::size_t>(std::count_if(routines_.begin(), routines_.end(),
                                                  [](const auto& r) { return !r->finished; }));
}

std::map<std::string, std::size_t> RoutineScheduler::RunningByOwner() const {
    std::map<std::string, std::size_t> owners;
    for (const auto& r : routines_) {
        if (r->finished) continue;
        // Components of one type on objects of the same name share a key, so their counts add up.
        ++owners[r->owner ? std::string(r->owner->TypeName()) + " of '" + r->owner->Name() + "'"
                          : std::string("the runtime")];
    }
    return owners;
}

std::string RoutineScheduler::Where(const RoutineRecord& r) const {
    if (!r.owner) return "routine";
    return "routine on " + std::string(r.owner->TypeName()) + " of '" + r.owner->Name() + "'";
}

}  // namespace engine
