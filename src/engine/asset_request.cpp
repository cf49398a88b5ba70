/*
 * Ends a load on the main thread: a cancelled request skips Finish() but still becomes done and
 * calls its listeners.
 */
#include "engine/asset_request.h"

#include <algorithm>

namespace engine {

AssetRequest::~AssetRequest() = default;

void AssetRequest::AddCompletedListener(Listener listener) {
    if (!listener) return;
    if (done_)
        listener(*this);
    else
        listeners_.push_back(std::move(listener));
}

void AssetRequest::ReportProgress(float fraction) {
    workProgress_.store(std::clamp(fraction, 0.0f, 1.0f), std::memory_order_relaxed);
}

void AssetRequest::Complete() {
    if (!cancelled_) Finish();
    progress_ = 1;
    done_ = true;
    // done_ is already set, so a listener added from inside one of these runs at once.
    auto listeners = std::move(listeners_);
    listeners_.clear();
    for (auto& l : listeners) l(*this);
}

}  // namespace engine
