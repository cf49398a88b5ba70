/*
 * Runs posted tasks one at a time on a single thread, taking them from a map sorted by due time.
 * Post and Stop change the queue under the mutex and wake the loop, which then looks at the queue
 * afresh.
 */
#include "device/task_thread.h"

#include <exception>

#include "engine/log.h"

namespace device {
namespace {

thread_local const std::string* t_name = nullptr;

}  // namespace

TaskThread::TaskThread(std::string name) : name_(std::move(name)) {
    thread_ = std::thread([this] { Loop(); });
}

TaskThread::~TaskThread() {
    Stop();
}

void TaskThread::Post(Task task, double delaySeconds) {
    if (delaySeconds < 0) delaySeconds = 0;
    auto due = Clock::now() + std::chrono::duration_cast<Clock::duration>(
                                  std::chrono::duration<double>(delaySeconds));
    {
        std::lock_guard lock(mutex_);
        if (stopping_) return;
        // The growing number makes each key unique; without it, emplace would drop a second task
        // with the same due time.
        queue_.emplace(std::make_pair(due, nextOrder_++), std::move(task));
    }
    wake_.notify_one();
}

void TaskThread::Stop() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
        queue_.clear();
    }
    wake_.notify_all();
    // A task may call Stop on its own thread, which cannot join itself; the loop then ends once
    // that task returns.
    if (thread_.joinable() && thread_.get_id() != std::this_thread::get_id()) thread_.join();
}

const std::string& TaskThread::CurrentName() {
    static const std::string empty;
    return t_name ? *t_name : empty;
}

void TaskThread::Loop() {
    t_name = &name_;
    std::unique_lock lock(mutex_);
    while (!stopping_) {
        if (queue_.empty()) {
            wake_.wait(lock);
            continue;
        }
        auto first = queue_.begin();
        // A copy: the wait must not refer into a node that Stop or Post may free meanwhile.
        const Clock::time_point due = first->first.first;
        if (due > Clock::now()) {
            // Waking early is harmless: the loop starts over, so a newly posted earlier task goes
            // first.
            wake_.wait_until(lock, due);
            continue;
        }
        Task task = std::move(first->second);
        queue_.erase(first);
        // Unlocked while the task runs, so it can call Post or Stop without deadlock.
        lock.unlock();
        try {
            task();
        } catch (const std::exception& e) {
            // A throwing host callback must not take the whole phone down with it.
            engine::Log::Error("device thread '" + name_ + "': " + e.what());
        } catch (...) {
            engine::Log::Error("device thread '" + name_ + "': unknown exception");
        }
        lock.lock();
    }
}

}  // namespace device
