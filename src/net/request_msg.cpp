/*
 * Tracks one wait, which ends by a reply or by elapsed time, whichever a poll sees first.
 */
#include "net/request_msg.h"

#include <utility>

namespace shell {

RequestMsg::RequestMsg(int requestID, float timeout) : RequestMsg(requestID, timeout, nullptr) {}

RequestMsg::RequestMsg(int requestID, float timeout, NowSource now)
    : requestID_(requestID), timeout_(timeout), now_(std::move(now)) {
    // Must precede Reset, which calls now_; calling an empty std::function throws.
    if (!now_) now_ = [] { return std::chrono::system_clock::now(); };
    Reset();
}

void RequestMsg::Reset() {
    mStartTime = now_();
}

void RequestMsg::SetMessage(std::vector<std::uint8_t> message) {
    mRecvMessage = std::move(message);
}

bool RequestMsg::KeepWaiting() const {
    if (timeout_ > 0.0f) {
        const std::chrono::duration<double> elapsed = now_() - mStartTime;
        // With a timeout of 3, 2.9 seconds still waits and 3.0 ends it.
        if (elapsed.count() >= static_cast<double>(timeout_)) return false;
    }
    return !mRecvMessage.has_value();
}

}  // namespace shell
