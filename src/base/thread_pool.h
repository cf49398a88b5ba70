#pragma once
// A fixed set of worker threads taking tasks from one queue in submission order.
//
// Shutdown comes in two forms: Drain runs every task already queued and then stops;
// Cancel drops the queued tasks that have not started (their futures report
// std::future_errc::broken_promise) and waits only for the running ones. The destructor
// drains. After shutdown, Post returns false and Submit returns a future holding
// ThreadPoolStoppedError. Shutting down from inside one of the pool's own tasks is a
// programming error (std::logic_error): a worker cannot wait for itself.

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <exception>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <type_traits>
#include <vector>

namespace base {

class ThreadPoolStoppedError : public std::runtime_error {
  public:
    ThreadPoolStoppedError() : std::runtime_error("thread pool is shut down") {}
};

class ThreadPool {
  public:
    enum class ShutdownMode { Drain, Cancel };
    // Called on the worker with any exception a Post()ed task let escape; by default the
    // exception's text goes to stderr. Submit()ted tasks report through their futures instead.
    using ErrorHandler = std::function<void(std::exception_ptr)>;

    explicit ThreadPool(std::size_t workers, ErrorHandler onError = {});
    ~ThreadPool();
    ThreadPool(const ThreadPool&) = delete;
    ThreadPool& operator=(const ThreadPool&) = delete;

    // Queues a task whose outcome nobody waits for.
    bool Post(std::function<void()> task);

    // Queues a task; its result or exception arrives through the future.
    template <class F>
    auto Submit(F&& f) -> std::future<std::invoke_result_t<std::decay_t<F>>> {
        using R = std::invoke_result_t<std::decay_t<F>>;
        auto task = std::make_shared<std::packaged_task<R()>>(std::forward<F>(f));
        std::future<R> fut = task->get_future();
        if (!Enqueue([task] { (*task)(); }, true)) {
            std::promise<R> stopped;
            stopped.set_exception(std::make_exception_ptr(ThreadPoolStoppedError()));
            return stopped.get_future();
        }
        return fut;
    }

    void Shutdown(ShutdownMode mode = ShutdownMode::Drain);
    // Blocks until the queue is empty and no task is running.
    void WaitIdle();

    std::size_t WorkerCount() const { return workerCount_; }
    std::size_t QueuedCount() const;
    bool IsStopped() const;
    // True on one of this pool's worker threads.
    bool IsWorkerThread() const;

  private:
    struct Task {
        std::function<void()> run;
        bool reportsThroughFuture = false;
    };

    bool Enqueue(std::function<void()> run, bool reportsThroughFuture);
    void WorkerLoop(std::size_t index);

    std::mutex shutdownMutex_;  // one Shutdown joins the workers, a concurrent one waits
    mutable std::mutex mutex_;
    std::condition_variable wake_;
    std::condition_variable idle_;
    std::deque<Task> queue_;
    std::size_t running_ = 0;
    bool stopping_ = false;
    bool joined_ = false;
    ErrorHandler onError_;
    std::size_t workerCount_ = 0;
    std::vector<std::thread> workers_;
};

}  // namespace base
