#pragma once
// Runs pieces of work on the worker pool and hands their results back: each job gets an ID and
// a ThreadJob handle that finishes when the work returns. Any thread may also queue an action
// for the main thread, run in the next frame step in the order queued.
//
// A cancelled job's work still runs to its end; its result is dropped and its handle never
// finishes. An exception escaping the work is logged as "ThreadJob: <what>" and the handle
// stays unfinished.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <type_traits>
#include <utility>

#include "base/thread_pool.h"
#include "core/concurrent_queue.h"
#include "core/manager.h"
#include "core/script_value.h"
#include "core/thread_job.h"

namespace shell {

class ThreadManager : public Manager {
  public:
    ThreadManager();
    ~ThreadManager() override;

    void Awake() override;
    // Runs the actions queued for the main thread.
    void Update() override;
    void OnDestroy() override;

    // Starts a job. `job` is called on a worker with no arguments; what it returns (nothing, a
    // bool, or anything a ScriptValue holds) becomes the handle's result.
    template <class F>
    std::shared_ptr<ThreadJob> SetJob(F&& job);
    // Forgets the job; unknown and finished IDs are ignored.
    void CancelJob(std::int32_t jobID);
    // Runs the action now on the main thread, otherwise queues it for the next frame.
    void ExecuteOnMainThread(std::function<void()> action);
    bool IsMainThread() const { return std::this_thread::get_id() == mainThreadId; }
    // The next job ID; advances the counter.
    std::int32_t NextThreadJobID();

    // Jobs started and neither finished nor cancelled.
    std::size_t RunningJobCount() const;
    // Actions waiting for the next frame.
    std::size_t QueuedActionCount() const { return _otherThreadActions.Count(); }
    // Blocks until every queued and running piece of work has returned (tests, shutdown).
    void WaitIdle();

  private:
    std::shared_ptr<ThreadJob> StartJob(std::function<ScriptValue()> work);
    void OnResultCallback(std::int32_t jobID, ScriptValue result);

    std::int32_t mNextThreadJobID = 0;
    std::map<std::int32_t, std::shared_ptr<ThreadJob>> mThreadJobs;
    mutable std::mutex mThreadJobsLock;  // guards the ID counter and the map
    ConcurrentQueue<std::function<void()>> _otherThreadActions;
    std::thread::id mainThreadId;
    // Last, so it is joined before anything its workers touch goes away.
    std::unique_ptr<base::ThreadPool> pool_;
};

template <class F>
std::shared_ptr<ThreadJob> ThreadManager::SetJob(F&& job) {
    using R = std::invoke_result_t<std::decay_t<F>&>;
    if constexpr (std::is_void_v<R>) {
        return StartJob([work = std::forward<F>(job)]() mutable -> ScriptValue {
            work();
            return {};
        });
    } else {
        return StartJob(
            [work = std::forward<F>(job)]() mutable -> ScriptValue { return ScriptValue(work()); });
    }
}

}  // namespace shell
