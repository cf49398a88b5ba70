#pragma once
// Stepped routines as C++20 coroutines. A routine is written as straight-line code that waits:
//
//     engine::Routine LoadThenShow(Handle<Label> label) {
//         co_await engine::NextFrame{};
//         co_await engine::Seconds{0.5};
//         int n = co_await CountFiles();   // a RoutineOf<int>: runs now, resumes us when done
//         co_await request;                // anything with bool KeepWaiting(), polled per frame
//         ...
//     }
//     component->StartRoutine(LoadThenShow(label));
//
// Awaitables: NextFrame{} (the next frame's routine phase), Seconds{t} (scaled time),
// RealSeconds{t} (unscaled real time), EndOfFrame{} (this frame's end, after the GUI pass),
// another routine (started at once, inline, in the same frame; we resume the moment it
// finishes, with its co_return value and its exception, if any), a RoutineHandle of a routine
// started elsewhere, and any waitable (a reference, pointer or shared_ptr to something with
// bool KeepWaiting()). Waits other than child routines and EndOfFrame last at least until the
// next frame; a waitable is first polled in the next frame.
//
// `Routine` returns nothing; `RoutineOf<T>` co_returns a T, its last value, which the awaiting
// routine receives and a RoutineHandle keeps once the routine has finished. An exception that
// leaves a started routine is reported (Runtime::ReportException) and ends that routine.

#include <any>
#include <concepts>
#include <coroutine>
#include <cstdint>
#include <exception>
#include <memory>
#include <optional>
#include <type_traits>
#include <utility>

namespace engine {

class Component;
class RoutineScheduler;

enum class RoutineWait : std::uint8_t {
    None,
    NextFrame,
    Seconds,
    RealSeconds,
    EndOfFrame,
    Waitable
};

// The scheduler's book-keeping of one started routine (the root and its awaited children).
struct RoutineRecord {
    RoutineScheduler* scheduler = nullptr;
    Component* owner = nullptr;
    std::coroutine_handle<> root;
    std::coroutine_handle<> leaf;  // the innermost frame, the one to resume
    RoutineWait wait = RoutineWait::None;
    double until = 0;
    bool (*poll)(const void*) = nullptr;
    const void* pollObject = nullptr;
    std::int64_t waitFrame = 0;
    std::uint64_t waitPass = 0;
    bool running = false;
    bool finished = false;
    bool stopped = false;
    bool failed = false;
    bool counted = false;  // counted in the owner's number of routines
    std::any lastValue;
    std::exception_ptr error;
};

namespace detail {
// Parks the routine of `record` on a wait; implemented by the scheduler.
void ParkRoutine(RoutineRecord& record, std::coroutine_handle<> frame, RoutineWait wait,
                 double param, bool (*poll)(const void*), const void* pollObject);
// Called when the outermost frame reaches its end.
void FinishRoutine(RoutineRecord& record);
}  // namespace detail

template <class W>
concept Waitable = requires(const W& w) {
    { w.KeepWaiting() } -> std::convertible_to<bool>;
};

template <class A>
concept AwaiterLike = requires(A& a) {
    { a.await_ready() } -> std::convertible_to<bool>;
};

class RoutinePromiseBase;

// Suspends into the scheduler; shared by the engine's awaitables.
struct SchedulerAwaiter {
    RoutineWait wait;
    double param = 0;
    bool (*poll)(const void*) = nullptr;
    const void* pollObject = nullptr;

    bool await_ready() const noexcept { return false; }
    template <class P>
    void await_suspend(std::coroutine_handle<P> h) {
        detail::ParkRoutine(*h.promise().record, h, wait, param, poll, pollObject);
    }
    void await_resume() const noexcept {}
};

struct NextFrame {
    SchedulerAwaiter operator co_await() const noexcept { return {RoutineWait::NextFrame}; }
};
struct Seconds {
    double seconds = 0;
    SchedulerAwaiter operator co_await() const noexcept { return {RoutineWait::Seconds, seconds}; }
};
struct RealSeconds {
    double seconds = 0;
    SchedulerAwaiter operator co_await() const noexcept {
        return {RoutineWait::RealSeconds, seconds};
    }
};
struct EndOfFrame {
    SchedulerAwaiter operator co_await() const noexcept { return {RoutineWait::EndOfFrame}; }
};

template <Waitable W>
SchedulerAwaiter WaitFor(const W& w) {
    return {
        RoutineWait::Waitable, 0,
        [](const void* p) { return static_cast<bool>(static_cast<const W*>(p)->KeepWaiting()); },
        &w};
}

// Keeps a shared waitable alive while the routine waits on it.
template <Waitable W>
struct SharedWaitAwaiter : SchedulerAwaiter {
    std::shared_ptr<W> keep;
};

class RoutinePromiseBase {
  public:
    RoutineRecord* record = nullptr;
    std::coroutine_handle<> parent;
    std::exception_ptr error;
    // Moves the co_return value into the record when this is the outermost frame.
    void (*storeValue)(RoutinePromiseBase&, std::any&) = nullptr;

    std::suspend_always initial_suspend() noexcept { return {}; }

    struct FinalAwaiter {
        bool await_ready() const noexcept { return false; }
        template <class P>
        std::coroutine_handle<> await_suspend(std::coroutine_handle<P> h) noexcept {
            RoutinePromiseBase& p = h.promise();
            if (p.parent) {
                if (p.record) p.record->leaf = p.parent;
                return p.parent;
            }
            if (p.record) {
                if (p.error) {
                    p.record->failed = true;
                    p.record->error = p.error;
                } else if (p.storeValue) {
                    p.storeValue(p, p.record->lastValue);
                }
                detail::FinishRoutine(*p.record);
            }
            return std::noop_coroutine();
        }
        void await_resume() const noexcept {}
    };
    FinalAwaiter final_suspend() noexcept { return {}; }
    void unhandled_exception() noexcept { error = std::current_exception(); }

    // Everything awaited inside a routine passes here, so plain waitables need no adaptor.
    template <class A>
    requires AwaiterLike<std::remove_cvref_t<A>> A && await_transform(A&& a)
    noexcept { return std::forward<A>(a); }
    template <class A>
    requires(!AwaiterLike<std::remove_cvref_t<A>> && requires(A && a) {
        std::forward<A>(a).operator co_await();
    }) A && await_transform(A&& a)
    noexcept { return std::forward<A>(a); }
    template <class W>
    requires(Waitable<std::remove_cvref_t<W>> && !AwaiterLike<std::remove_cvref_t<W>> &&
             !requires(W && w) { std::forward<W>(w).operator co_await(); }) SchedulerAwaiter
        await_transform(W&& w)
    noexcept { return WaitFor(static_cast<const std::remove_cvref_t<W>&>(w)); }
    template <Waitable W>
    SchedulerAwaiter await_transform(W* w) noexcept {
        return WaitFor(*w);
    }
    template <Waitable W>
    SharedWaitAwaiter<W> await_transform(const std::shared_ptr<W>& w) noexcept {
        return SharedWaitAwaiter<W>{WaitFor(*w), w};
    }
};

// A frame handed from a Routine object to the scheduler.
struct RoutineFrame {
    std::coroutine_handle<> handle;
    RoutinePromiseBase* promise = nullptr;
};

template <class T>
class BasicRoutine;

template <class T>
class RoutinePromise : public RoutinePromiseBase {
  public:
    RoutinePromise() {
        storeValue = [](RoutinePromiseBase& self, std::any& out) {
            auto& p = static_cast<RoutinePromise&>(self);
            if (p.value) out = std::move(*p.value);
        };
    }
    BasicRoutine<T> get_return_object();
    template <class U>
    void return_value(U&& v) {
        value.emplace(std::forward<U>(v));
    }
    std::optional<T> value;
};

template <>
class RoutinePromise<void> : public RoutinePromiseBase {
  public:
    BasicRoutine<void> get_return_object();
    void return_void() noexcept {}
};

// Owns a routine's frame until it is started (StartRoutine) or awaited by another routine.
template <class T>
class [[nodiscard]] BasicRoutine {
  public:
    using promise_type = RoutinePromise<T>;
    using Handle = std::coroutine_handle<promise_type>;

    BasicRoutine() = default;
    explicit BasicRoutine(Handle h) : h_(h) {}
    BasicRoutine(BasicRoutine&& o) noexcept : h_(std::exchange(o.h_, {})) {}
    BasicRoutine& operator=(BasicRoutine&& o) noexcept {
        if (this != &o) {
            if (h_) h_.destroy();
            h_ = std::exchange(o.h_, {});
        }
        return *this;
    }
    ~BasicRoutine() {
        if (h_) h_.destroy();
    }

    explicit operator bool() const { return static_cast<bool>(h_); }

    // Gives the frame to the scheduler.
    RoutineFrame Release() {
        Handle h = std::exchange(h_, {});
        return {h, h ? &h.promise() : nullptr};
    }

    struct Awaiter {
        Handle child;
        bool await_ready() const noexcept { return !child || child.done(); }
        template <class P>
        std::coroutine_handle<> await_suspend(std::coroutine_handle<P> parent) noexcept {
            auto& cp = child.promise();
            cp.parent = parent;
            cp.record = parent.promise().record;
            if (cp.record) cp.record->leaf = child;
            return child;
        }
        T await_resume() {
            if (!child) throw std::logic_error("awaited an empty routine");
            auto& cp = child.promise();
            if (cp.error) std::rethrow_exception(cp.error);
            if constexpr (!std::is_void_v<T>) {
                if (!cp.value) throw std::logic_error("routine ended without a value");
                return std::move(*cp.value);
            }
        }
    };
    Awaiter operator co_await() & noexcept { return {h_}; }
    Awaiter operator co_await() && noexcept { return {h_}; }

  private:
    Handle h_;
};

template <class T>
BasicRoutine<T> RoutinePromise<T>::get_return_object() {
    return BasicRoutine<T>(std::coroutine_handle<RoutinePromise<T>>::from_promise(*this));
}
inline BasicRoutine<void> RoutinePromise<void>::get_return_object() {
    return BasicRoutine<void>(std::coroutine_handle<RoutinePromise<void>>::from_promise(*this));
}

using Routine = BasicRoutine<void>;
template <class T>
using RoutineOf = BasicRoutine<T>;

// A started routine, as StartRoutine returns it. Copyable; keeps the outcome readable after
// the routine is gone. A default handle is "done".
class RoutineHandle {
  public:
    RoutineHandle() = default;
    explicit RoutineHandle(std::shared_ptr<RoutineRecord> r) : rec_(std::move(r)) {}

    bool IsValid() const { return rec_ != nullptr; }
    bool IsRunning() const { return rec_ && !rec_->finished; }
    bool IsDone() const { return !IsRunning(); }
    // Ended by StopRoutine, StopAllRoutines or its component's end.
    bool WasStopped() const { return rec_ && rec_->stopped; }
    // Ended by an exception.
    bool Failed() const { return rec_ && rec_->failed; }
    // A waitable: a routine can co_await a routine started elsewhere.
    bool KeepWaiting() const { return IsRunning(); }

    // The co_return value of a finished RoutineOf<T>, else nullptr.
    template <class T>
    const T* Value() const {
        return rec_ && rec_->finished ? std::any_cast<T>(&rec_->lastValue) : nullptr;
    }
    bool HasValue() const { return rec_ && rec_->finished && rec_->lastValue.has_value(); }
    const std::any* AnyValue() const { return rec_ ? &rec_->lastValue : nullptr; }

    const std::shared_ptr<RoutineRecord>& Record() const { return rec_; }
    friend bool operator==(const RoutineHandle& a, const RoutineHandle& b) {
        return a.rec_ == b.rec_;
    }

  private:
    std::shared_ptr<RoutineRecord> rec_;
};

}  // namespace engine
