/*
 * Matches a task by exact source and folded path, so an Auto task does not match a Data request
 * for the same file.
 */
#include "resources/load_task.h"

#include "resources/load_manager.h"

namespace shell {

bool LoadTask::PathEquals(std::string_view otherPath, LoadSource otherSource) const {
    return source == otherSource && LoadManager::PathEquals(std::string_view(path), otherPath);
}

}  // namespace shell
