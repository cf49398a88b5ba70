#pragma once
// The handle of one background job: a waitable (routines and scripts wait while KeepWaiting()
// is true) that carries the job's result once the work has returned. Every operation takes the
// job's lock, so the worker may set the result while the main thread polls.

#include <cstdint>
#include <mutex>

#include "core/script_value.h"

namespace shell {

class ThreadJob {
  public:
    explicit ThreadJob(std::int32_t jobID) : mJobID(jobID) {}
    ThreadJob(const ThreadJob&) = delete;
    ThreadJob& operator=(const ThreadJob&) = delete;

    std::int32_t JobID() const { return mJobID; }

    bool KeepWaiting() const;
    // The result; none until finished.
    ScriptValue Current() const;
    void SetResult(ScriptValue result);
    void Reset();

  private:
    const std::int32_t mJobID;
    mutable std::mutex mLock;
    ScriptValue result;
    bool finished = false;
};

}  // namespace shell
