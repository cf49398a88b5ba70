#pragma once
// A request sent to the game server that the scripts wait on: they fill in the reply when they
// recognise it (the shell does no request matching). Waitable: KeepWaiting() is polled once
// per frame by a routine or a script loop.

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

namespace shell {

class RequestMsg {
  public:
    using TimePoint = std::chrono::system_clock::time_point;
    // Where "now" comes from; the wall clock unless a test hands in its own.
    using NowSource = std::function<TimePoint()>;

    // `timeout` in seconds; 0 or less waits without a limit. The wait starts now.
    RequestMsg(int requestID, float timeout);
    RequestMsg(int requestID, float timeout, NowSource now);

    // Restarts the wait from now.
    void Reset();
    void SetMessage(std::vector<std::uint8_t> message);
    // False once a reply is set, or once `Timeout` seconds have passed since the wait started
    // (when a limit was given).
    bool KeepWaiting() const;
    // The reply, or none.
    const std::optional<std::vector<std::uint8_t>>& Current() const { return mRecvMessage; }

    int RequestID() const { return requestID_; }
    float Timeout() const { return timeout_; }
    TimePoint StartTime() const { return mStartTime; }

  private:
    int requestID_;
    float timeout_;
    NowSource now_;
    TimePoint mStartTime;
    std::optional<std::vector<std::uint8_t>> mRecvMessage;
};

}  // namespace shell
