/*
 * Marks an operation done before running its listeners, so each sees progress 1 and one added late
 * is called at once.
 */
#include "engine/async_operation.h"

namespace engine {

void AsyncOperation::AddCompletedListener(std::function<void(AsyncOperation&)> fn) {
    if (done_)
        fn(*this);
    else
        completed_.push_back(std::move(fn));
}

void AsyncOperation::Complete() {
    progress_ = 1;
    done_ = true;
    auto listeners = std::move(completed_);
    completed_.clear();
    for (auto& fn : listeners) fn(*this);
}

}  // namespace engine
