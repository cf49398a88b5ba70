#pragma once
// Locked first-in first-out queue: the hand-over from worker threads to the main thread.
// Dequeue never waits for an item; it answers std::nullopt ("none") when the queue is empty.

#include <cstddef>
#include <deque>
#include <mutex>
#include <optional>
#include <utility>

namespace shell {

template <class T>
class ConcurrentQueue {
  public:
    void Enqueue(T item) {
        std::lock_guard lock(_lockObj);
        _queue.push_back(std::move(item));
    }

    std::optional<T> Dequeue() {
        std::lock_guard lock(_lockObj);
        if (_queue.empty()) return std::nullopt;
        std::optional<T> item(std::move(_queue.front()));
        _queue.pop_front();
        return item;
    }

    std::size_t Count() const {
        std::lock_guard lock(_lockObj);
        return _queue.size();
    }

  private:
    mutable std::mutex _lockObj;
    std::deque<T> _queue;
};

}  // namespace shell
