/*
 * Push and TakeAll share one lock, and the swap leaves the queue empty for messages that come
 * later.
 */
#include "engine/host_message_queue.h"

namespace engine {

void HostMessageQueue::Push(HostMessage message) {
    std::lock_guard lock(mutex_);
    queue_.push_back(std::move(message));
}

std::vector<HostMessage> HostMessageQueue::TakeAll() {
    std::lock_guard lock(mutex_);
    std::vector<HostMessage> out;
    out.swap(queue_);
    return out;
}

}  // namespace engine
