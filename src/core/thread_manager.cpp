/*
 * Carries work to pool threads and results back through a map from job ID to handle. StartJob
 * files the handle and posts the work; the worker then looks its ID up again to fill the handle
 * in, so erasing the map entry is all that cancelling takes. Actions for the main thread go
 * through a separate queue, which Update drains.
 */
#include "core/thread_manager.h"

#include <algorithm>
#include <exception>
#include <string>

#include "bridge/lua_error.h"
#include "engine/log.h"

namespace shell {

namespace {

std::size_t PoolSize() {
    // The count may be 0 when unknown; the clamp turns 0 or 2 into 4 workers, keeps 8, and cuts 32
    // to 16.
    const unsigned hw = std::thread::hardware_concurrency();
    // Downloads hold a worker for minutes; keep room for the short jobs beside them.
    return std::clamp<std::size_t>(hw, 4, 16);
}

std::string Describe(std::exception_ptr error) {
    try {
        std::rethrow_exception(error);
    } catch (const bridge::LuaError& e) {
        return e.Describe();
    } catch (const std::exception& e) {
        return e.what();
    } catch (...) {
        return "unknown exception";
    }
}

}  // namespace

ThreadManager::ThreadManager()
    : mainThreadId(std::this_thread::get_id()),
      pool_(std::make_unique<base::ThreadPool>(PoolSize(), [](std::exception_ptr error) {
          engine::Log::Error("ThreadJob: " + Describe(error));
      })) {}

ThreadManager::~ThreadManager() {
    if (pool_) pool_->Shutdown(base::ThreadPool::ShutdownMode::Cancel);
}

void ThreadManager::Awake() {
    mainThreadId = std::this_thread::get_id();
}

// The destructor shuts the pool down again after this, so Shutdown has to accept a second call.
void ThreadManager::OnDestroy() {
    // Work still running finishes here; queued work that has not started is dropped.
    pool_->Shutdown(base::ThreadPool::ShutdownMode::Cancel);
}

// Shares its counter with StartJob, which therefore skips an ID handed out here.
std::int32_t ThreadManager::NextThreadJobID() {
    std::lock_guard lock(mThreadJobsLock);
    return mNextThreadJobID++;
}

std::shared_ptr<ThreadJob> ThreadManager::StartJob(std::function<ScriptValue()> work) {
    std::lock_guard lock(mThreadJobsLock);
    const std::int32_t id = mNextThreadJobID++;
    auto job = std::make_shared<ThreadJob>(id);
    // Filed before the work is posted, since a worker that finds no entry drops its result.
    mThreadJobs.emplace(id, job);
    const bool queued = pool_->Post([this, id, work = std::move(work)]() mutable {
        ScriptValue result;
        try {
            result = work();
        } catch (...) {
            engine::Log::Error("ThreadJob: " + Describe(std::current_exception()));
            return;
        }
        OnResultCallback(id, std::move(result));
    });
    if (!queued) {
        // The pool has shut down with the manager: the job can never run.
        mThreadJobs.erase(id);
        engine::Log::Error("ThreadJob: the worker pool has stopped");
    }
    return job;
}

void ThreadManager::OnResultCallback(std::int32_t jobID, ScriptValue result) {
    std::lock_guard lock(mThreadJobsLock);
    auto it = mThreadJobs.find(jobID);
    if (it == mThreadJobs.end()) return;
    // The job's own lock is taken inside the manager's here, so nothing may take the two in the
    // opposite order.
    it->second->SetResult(std::move(result));
    mThreadJobs.erase(it);
}

void ThreadManager::CancelJob(std::int32_t jobID) {
    std::lock_guard lock(mThreadJobsLock);
    mThreadJobs.erase(jobID);
}

std::size_t ThreadManager::RunningJobCount() const {
    std::lock_guard lock(mThreadJobsLock);
    return mThreadJobs.size();
}

// On the main thread the action runs ahead of those already queued, and its exceptions reach the
// caller instead of the log.
void ThreadManager::ExecuteOnMainThread(std::function<void()> action) {
    if (IsMainThread()) {
        action();
        return;
    }
    _otherThreadActions.Enqueue(std::move(action));
}

void ThreadManager::Update() {
    while (auto action = _otherThreadActions.Dequeue()) {
        // Caught per action, so one that fails does not hold back those queued behind it.
        try {
            (*action)();
        } catch (...) {
            engine::Log::Error(Describe(std::current_exception()));
        }
    }
}

void ThreadManager::WaitIdle() {
    pool_->WaitIdle();
}

}  // namespace shell
