#pragma once
// Lifetime tracking shared by every layer, in one vocabulary: an object owned elsewhere (a scene
// object, a component, an asset) is a HandleTarget; code that does not own it keeps a Handle to
// it, which turns null as soon as the target is destroyed, even if its memory lives on until the
// end of the frame. Target and handles share a HandleState: the target's id and whether it lives.

#include <atomic>
#include <cstdint>
#include <memory>
#include <type_traits>

namespace base {

struct HandleState {
    bool alive = true;
    std::uint64_t id = 0;
};

class HandleTarget {
  public:
    HandleTarget() : state_(std::make_shared<HandleState>()) { state_->id = NextId(); }
    virtual ~HandleTarget() { state_->alive = false; }
    HandleTarget(const HandleTarget&) = delete;
    HandleTarget& operator=(const HandleTarget&) = delete;

    std::uint64_t InstanceId() const { return state_->id; }
    bool IsAlive() const { return state_->alive; }
    const std::shared_ptr<HandleState>& TargetState() const { return state_; }

  protected:
    // Called by the owner when the object is logically destroyed, before its memory goes.
    void MarkDestroyed() { state_->alive = false; }

  private:
    static std::uint64_t NextId() {
        static std::atomic<std::uint64_t> next{1};
        return next.fetch_add(1, std::memory_order_relaxed);
    }
    std::shared_ptr<HandleState> state_;
};

template <class T>
class Handle {
  public:
    Handle() = default;
    Handle(std::nullptr_t) {}
    Handle(T* p) : ptr_(p), state_(p ? p->TargetState() : nullptr) {}
    template <class U, class = std::enable_if_t<std::is_convertible_v<U*, T*>>>
    Handle(const Handle<U>& o) : ptr_(o.Get()), state_(o.Get() ? o.TargetState() : nullptr) {}

    T* Get() const { return state_ && state_->alive ? ptr_ : nullptr; }
    T* operator->() const { return Get(); }
    T& operator*() const { return *Get(); }
    explicit operator bool() const { return Get() != nullptr; }
    // True when it once pointed at an object that has since been destroyed.
    bool IsDestroyed() const { return state_ && !state_->alive; }
    void Reset() {
        ptr_ = nullptr;
        state_.reset();
    }
    const std::shared_ptr<HandleState>& TargetState() const { return state_; }

    template <class U>
    Handle<U> DynamicCast() const {
        return Handle<U>(dynamic_cast<U*>(Get()));
    }

    friend bool operator==(const Handle& a, const Handle& b) { return a.Get() == b.Get(); }
    friend bool operator==(const Handle& a, std::nullptr_t) { return a.Get() == nullptr; }

  private:
    T* ptr_ = nullptr;
    std::shared_ptr<HandleState> state_;
};

}  // namespace base
