#pragma once
// Blocking channel over a ConcurrentQueue: Dequeue waits on a counting semaphore until an item
// is there.
//
// "None" is a null value of a nullable T (a raw or smart pointer, a std::function, an empty
// std::optional); Enqueue drops it without waking anyone. For other value types every value is
// an item.
//
// Closing: Close() (also run by the destructor) wakes every waiting Dequeue. Items already
// queued are still handed out; once none is left, Dequeue answers std::nullopt instead of
// waiting, and later Enqueue calls are dropped. The destructor waits until every thread woken
// this way has left Dequeue, so no waiter hangs forever or touches a destroyed channel. Threads
// must not start a new call on a channel whose destructor has begun.

#include <chrono>
#include <climits>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <type_traits>
#include <utility>

#include "core/concurrent_queue.h"

namespace shell {

template <class T>
struct IsOptional : std::false_type {};
template <class U>
struct IsOptional<std::optional<U>> : std::true_type {};

// True when `item` is the "none" value of its type.
template <class T>
bool IsNoneValue(const T& item) {
    if constexpr (IsOptional<T>::value) {
        return !item.has_value();
    } else if constexpr (requires { item == nullptr; }) {
        return item == nullptr;
    } else {
        return false;
    }
}

template <class T>
class Channel {
  public:
    static constexpr std::int64_t kMaximumCount = INT_MAX;

    Channel() = default;
    Channel(const Channel&) = delete;
    Channel& operator=(const Channel&) = delete;

    ~Channel() {
        std::unique_lock lock(m_semaphore.mutex);
        CloseLocked();
        m_semaphore.changed.wait(lock, [this] { return m_semaphore.waiters == 0; });
    }

    void Enqueue(T item) {
        if (IsNoneValue(item)) return;
        std::lock_guard lock(m_semaphore.mutex);
        if (m_semaphore.closed) return;
        if (m_semaphore.count >= kMaximumCount) throw std::length_error("channel is full");
        m_queue.Enqueue(std::move(item));
        ++m_semaphore.count;
        m_semaphore.changed.notify_one();
    }

    // Waits until an item is there; std::nullopt only once the channel is closed and drained.
    std::optional<T> Dequeue() {
        std::unique_lock lock(m_semaphore.mutex);
        return WaitAndTake([&](auto ready) {
            m_semaphore.changed.wait(lock, ready);
            return true;
        });
    }

    // Like Dequeue, but gives up after `timeout` and answers std::nullopt.
    template <class Rep, class Period>
    std::optional<T> DequeueFor(std::chrono::duration<Rep, Period> timeout) {
        std::unique_lock lock(m_semaphore.mutex);
        return WaitAndTake(
            [&](auto ready) { return m_semaphore.changed.wait_for(lock, timeout, ready); });
    }

    // Takes an item when one is there; never waits.
    std::optional<T> TryDequeue() {
        std::unique_lock lock(m_semaphore.mutex);
        return WaitAndTake([&](auto ready) { return ready(); });
    }

    void Close() {
        std::lock_guard lock(m_semaphore.mutex);
        CloseLocked();
    }

    // Threads currently inside Dequeue, DequeueFor or TryDequeue.
    int Waiting() const {
        std::lock_guard lock(m_semaphore.mutex);
        return m_semaphore.waiters;
    }

    bool IsClosed() const {
        std::lock_guard lock(m_semaphore.mutex);
        return m_semaphore.closed;
    }

  private:
    // A counting semaphore that can be closed; its count always equals the queue's length.
    struct Semaphore {
        mutable std::mutex mutex;
        std::condition_variable changed;
        std::int64_t count = 0;
        int waiters = 0;
        bool closed = false;
    };

    template <class Wait>
    std::optional<T> WaitAndTake(Wait wait) {  // called with the semaphore's mutex held
        ++m_semaphore.waiters;
        const auto ready = [this] { return m_semaphore.count > 0 || m_semaphore.closed; };
        std::optional<T> item;
        if (wait(ready) && m_semaphore.count > 0) {
            --m_semaphore.count;
            item = m_queue.Dequeue();
        }
        --m_semaphore.waiters;
        // The destructor may be waiting for the last waiter to leave; notify while still holding
        // the lock so the channel cannot be destroyed before this call is done with it.
        if (m_semaphore.closed && m_semaphore.waiters == 0) m_semaphore.changed.notify_all();
        return item;
    }

    void CloseLocked() {
        if (m_semaphore.closed) return;
        m_semaphore.closed = true;
        m_semaphore.changed.notify_all();
    }

    ConcurrentQueue<T> m_queue;
    Semaphore m_semaphore;
};

}  // namespace shell
