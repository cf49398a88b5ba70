#pragma once
// A named thread of the stand-in phone (the thread a real Android host answers on): runs posted
// tasks in due-time order, each after its delay in real seconds. Stopping drops what is still
// queued, so an answer the app will never read does not run against torn-down state.

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <utility>

namespace device {

class TaskThread {
  public:
    using Task = std::function<void()>;

    explicit TaskThread(std::string name);
    // Stop().
    ~TaskThread();
    TaskThread(const TaskThread&) = delete;
    TaskThread& operator=(const TaskThread&) = delete;

    // Queues `task` to run on this thread once `delaySeconds` (real time) have passed. Tasks
    // due at the same moment run in the order they were posted. Ignored after Stop().
    void Post(Task task, double delaySeconds = 0);
    // Drops the queued tasks, lets a running one finish, and joins the thread. Idempotent.
    void Stop();

    const std::string& Name() const { return name_; }
    // The name of the TaskThread the caller runs on, or empty on any other thread.
    static const std::string& CurrentName();

  private:
    using Clock = std::chrono::steady_clock;
    void Loop();

    std::string name_;
    std::mutex mutex_;
    std::condition_variable wake_;
    // (due time, posting order) keeps equal due times first-in first-out.
    std::map<std::pair<Clock::time_point, std::uint64_t>, Task> queue_;
    std::uint64_t nextOrder_ = 0;
    bool stopping_ = false;
    std::thread thread_;
};

}  // namespace device
