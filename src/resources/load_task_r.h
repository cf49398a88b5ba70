#pragma once
// A handle on a load task, the thing every load call returns. Each handle has its own ID
// (handles are numbered 0, 1, 2, ... in the order they are made, for the life of the process),
// so two handles on one task differ. Everything else is forwarded to the task. A routine can
// co_await a handle: it resumes in the first frame in which the task is done.

#include <cstdint>
#include <memory>
#include <string>

#include "engine/object.h"
#include "resources/load_source.h"

namespace shell {

class LoadTask;

class LoadTaskR {
  public:
    explicit LoadTaskR(std::shared_ptr<LoadTask> task = nullptr);

    std::shared_ptr<LoadTask> task;
    const std::int32_t taskID;

    // The ID the next handle takes.
    static std::int32_t NextTaskID();

    std::string path() const;
    LoadSource source() const;
    float progress() const;
    std::string error() const;
    bool isDone() const;
    engine::Object* resource() const;

    // Forgets the task; its reference count is not changed.
    void Unload() { task.reset(); }

    // The waitable record: wait while there is a task that is not done.
    bool KeepWaiting() const;
    bool MoveNext() const { return KeepWaiting(); }
    std::nullptr_t Current() const { return nullptr; }
    void Reset() {}

    static void SetCurrent(std::shared_ptr<LoadTask> task);
    // A new handle on the task put there by SetCurrent (none at first).
    static std::shared_ptr<LoadTaskR> current();

  private:
    static std::int32_t TakeID();
    static LoadTaskR& CurrentHandle();
};

}  // namespace shell
