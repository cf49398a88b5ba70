#include "base/thread_pool.h"

#include <pthread.h>

#include <algorithm>
#include <cstdio>
#include <string>

namespace base {
namespace {
// The pool whose worker the current thread is, if any.
thread_local const ThreadPool* t_pool = nullptr;
}  // namespace

ThreadPool::ThreadPool(std::size_t workers, ErrorHandler onError) : onError_(std::move(onError)) {
    if (!onError_) {
        onError_ = [](std::exception_ptr e) {
            try {
                std::rethrow_exception(e);
            } catch (const std::exception& ex) {
                std::fprintf(stderr, "thread pool task failed: %s\n", ex.what());
            } catch (...) {
                std::fprintf(stderr, "thread pool task failed with a non-standard exception\n");
            }
        };
    }
    workers = std::max<std::size_t>(workers, 1);
    workerCount_ = workers;
    workers_.reserve(workers);
    for (std::size_t i = 0; i < workers; ++i) workers_.emplace_back([this, i] { WorkerLoop(i); });
}

ThreadPool::~ThreadPool() {
    Shutdown(ShutdownMode::Drain);
}

bool ThreadPool::Post(std::function<void()> task) {
    return Enqueue(std::move(task), false);
}

bool ThreadPool::Enqueue(std::function<void()> run, bool reportsThroughFuture) {
    {
        std::lock_guard lock(mutex_);
        if (stopping_) return false;
        queue_.push_back(Task{std::move(run), reportsThroughFuture});
    }
    wake_.notify_one();
    return true;
}

void ThreadPool::WorkerLoop(std::size_t index) {
    t_pool = this;
    // Named so log lines written by a task say where they came from.
    const std::string name = "pool-" + std::to_string(index + 1);
    ::pthread_setname_np(::pthread_self(), name.c_str());
    for (;;) {
        Task task;
        {
            std::unique_lock lock(mutex_);
            wake_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
            if (queue_.empty()) return;  // stopping, and nothing left to drain
            task = std::move(queue_.front());
            queue_.pop_front();
            ++running_;
        }
        try {
            task.run();
        } catch (...) {
            // packaged_task keeps its own exceptions, so only posted tasks land here.
            try {
                onError_(std::current_exception());
            } catch (...) {
            }
        }
        // The task's captures are released before the pool counts it as done, so WaitIdle
        // also means nothing a task held is still alive.
        task.run = nullptr;
        {
            std::lock_guard lock(mutex_);
            --running_;
            if (running_ == 0 && queue_.empty()) idle_.notify_all();
        }
    }
}

void ThreadPool::Shutdown(ShutdownMode mode) {
    if (IsWorkerThread())
        throw std::logic_error("ThreadPool::Shutdown called from one of its own tasks");
    std::lock_guard once(shutdownMutex_);
    std::deque<Task> dropped;
    {
        std::lock_guard lock(mutex_);
        if (joined_) return;
        stopping_ = true;
        if (mode == ShutdownMode::Cancel) dropped.swap(queue_);
    }
    wake_.notify_all();
    // Destroying a dropped packaged_task breaks its promise, which is what its waiter sees.
    dropped.clear();
    for (auto& t : workers_) {
        if (t.joinable()) t.join();
    }
    std::lock_guard lock(mutex_);
    joined_ = true;
    idle_.notify_all();
}

void ThreadPool::WaitIdle() {
    std::unique_lock lock(mutex_);
    idle_.wait(lock, [this] { return joined_ || (queue_.empty() && running_ == 0); });
}

std::size_t ThreadPool::QueuedCount() const {
    std::lock_guard lock(mutex_);
    return queue_.size();
}

bool ThreadPool::IsStopped() const {
    std::lock_guard lock(mutex_);
    return stopping_;
}

bool ThreadPool::IsWorkerThread() const {
    return t_pool == this;
}

}  // namespace base
