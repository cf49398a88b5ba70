/*
 * Changes the result and the finished flag together under one lock, so a poller that sees the job
 * finished also finds its result.
 */
#include "core/thread_job.h"

namespace shell {

bool ThreadJob::KeepWaiting() const {
    std::lock_guard lock(mLock);
    return !finished;
}

ScriptValue ThreadJob::Current() const {
    std::lock_guard lock(mLock);
    return result;
}

void ThreadJob::SetResult(ScriptValue value) {
    std::lock_guard lock(mLock);
    result = std::move(value);
    finished = true;
}

void ThreadJob::Reset() {
    std::lock_guard lock(mLock);
    result = ScriptValue();
    finished = false;
}

}  // namespace shell
