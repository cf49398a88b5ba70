#pragma once
// Lifetime tracking shared by every layer: an object owned elsewhere (a scene object, a
// component, an asset) derives from Trackable; code that does not own it keeps a WeakRef,
// which turns null as soon as the object is destroyed, even if its memory lives on until
// the end of the frame.

#include <atomic>
#include <cstdint>
#include <memory>
#include <type_traits>

namespace base {

struct LifeBlock {
    bool alive = true;
    std::uint64_t id = 0;
};

class Trackable {
  public:
    Trackable() : life_(std::make_shared<LifeBlock>()) { life_->id = NextId(); }
    virtual ~Trackable() { life_->alive = false; }
    Trackable(const Trackable&) = delete;
    Trackable& operator=(const Trackable&) = delete;

    std::uint64_t InstanceId() const { return life_->id; }
    bool IsAlive() const { return life_->alive; }
    const std::shared_ptr<LifeBlock>& Life() const { return life_; }

  protected:
    // Called by the owner when the object is logically destroyed, before its memory goes.
    void MarkDestroyed() { life_->alive = false; }

  private:
    static std::uint64_t NextId() {
        static std::atomic<std::uint64_t> next{1};
        return next.fetch_add(1, std::memory_order_relaxed);
    }
    std::shared_ptr<LifeBlock> life_;
};

template <class T>
class WeakRef {
  public:
    WeakRef() = default;
    WeakRef(std::nullptr_t) {}
    WeakRef(T* p) : ptr_(p), life_(p ? p->Life() : nullptr) {}
    template <class U, class = std::enable_if_t<std::is_convertible_v<U*, T*>>>
    WeakRef(const WeakRef<U>& o) : ptr_(o.Get()), life_(o.Get() ? o.LifeBlockPtr() : nullptr) {}

    T* Get() const { return life_ && life_->alive ? ptr_ : nullptr; }
    T* operator->() const { return Get(); }
    T& operator*() const { return *Get(); }
    explicit operator bool() const { return Get() != nullptr; }
    // True when it once pointed at an object that has since been destroyed.
    bool IsDestroyed() const { return life_ && !life_->alive; }
    void Reset() {
        ptr_ = nullptr;
        life_.reset();
    }
    const std::shared_ptr<LifeBlock>& LifeBlockPtr() const { return life_; }

    template <class U>
    WeakRef<U> DynamicCast() const {
        return WeakRef<U>(dynamic_cast<U*>(Get()));
    }

    friend bool operator==(const WeakRef& a, const WeakRef& b) { return a.Get() == b.Get(); }
    friend bool operator==(const WeakRef& a, std::nullptr_t) { return a.Get() == nullptr; }

  private:
    T* ptr_ = nullptr;
    std::shared_ptr<LifeBlock> life_;
};

}  // namespace base
