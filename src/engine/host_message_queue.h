#pragma once
// Host messages (the platform's calls into a named scene object's handler) arrive on any
// thread; they wait here until the frame step takes them on the main thread.

#include <mutex>
#include <string>
#include <vector>

namespace engine {

struct HostMessage {
    std::string objectName;
    std::string method;
    std::string text;
};

class HostMessageQueue {
  public:
    void Push(HostMessage message);
    // Everything queued so far, oldest first.
    std::vector<HostMessage> TakeAll();

  private:
    std::mutex mutex_;
    std::vector<HostMessage> queue_;
};

}  // namespace engine
