/*
 * Hands out numbered handles that forward to a task and give neutral answers when they have none.
 * A handle built from a task takes the next ID from a shared counter. One static handle holds the
 * current task, and current() wraps that task in a new handle.
 */
#include "resources/load_task_r.h"

#include "resources/load_task.h"

namespace shell {
namespace {

std::int32_t nextTaskId = 0;
bool currentStarted = false;

}  // namespace

std::int32_t LoadTaskR::TakeID() {
    // The class's own empty current handle is made before anyone else's, so it takes ID 0.
    if (!currentStarted) (void)CurrentHandle();
    return nextTaskId++;
}

LoadTaskR& LoadTaskR::CurrentHandle() {
    // Must be set before the static is built: its constructor calls TakeID, which would otherwise
    // enter this function again during the initialization.
    currentStarted = true;
    static LoadTaskR handle;
    return handle;
}

LoadTaskR::LoadTaskR(std::shared_ptr<LoadTask> t) : task(std::move(t)), taskID(TakeID()) {}

std::int32_t LoadTaskR::NextTaskID() {
    (void)CurrentHandle();
    // The current handle has taken 0 by now, so the answer is at least 1.
    return nextTaskId;
}

std::string LoadTaskR::path() const {
    return task ? task->path : std::string();
}
LoadSource LoadTaskR::source() const {
    return task ? task->source : LoadSource::Auto;
}
float LoadTaskR::progress() const {
    return task ? task->progress() : 0.0f;
}
std::string LoadTaskR::error() const {
    return task ? task->error() : std::string();
}
bool LoadTaskR::isDone() const {
    return task && task->isDone();
}
engine::Object* LoadTaskR::resource() const {
    return task ? task->resource.Get() : nullptr;
}

// An empty handle is neither done nor waiting, so code that waits on it does not hang.
bool LoadTaskR::KeepWaiting() const {
    return task && !task->isDone();
}

void LoadTaskR::SetCurrent(std::shared_ptr<LoadTask> t) {
    CurrentHandle().task = std::move(t);
}

std::shared_ptr<LoadTaskR> LoadTaskR::current() {
    // Each call uses up one task ID, even when there is no current task.
    return std::make_shared<LoadTaskR>(CurrentHandle().task);
}

}  // namespace shell
