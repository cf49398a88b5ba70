#include "net/http/frame_wait.h"

#include <chrono>

#include "engine/time.h"

namespace shell {

namespace {

// Steps of a transfer that need no waiting: a new connection, the request going out.
constexpr int kEagerPolls = 3;
// The share of a frame period kept free for the rest of the frame's work.
constexpr double kReserve = 0.25;

}  // namespace

bool WaitWithinFrame(base::HttpClient& client, const std::function<bool()>& done) {
    for (int i = 0; i < kEagerPolls && !done() && client.PendingCount() > 0; ++i) client.Poll();
    const double spare = engine::Time::FrameTimeLeft() - kReserve * engine::Time::FramePeriod();
    if (done() || spare <= 0) return done();
    using Clock = std::chrono::steady_clock;
    const Clock::time_point end = Clock::now() + std::chrono::duration_cast<Clock::duration>(
                                                     std::chrono::duration<double>(spare));
    while (!done() && client.PendingCount() > 0) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now());
        if (left.count() <= 0) break;
        client.Poll(left);
    }
    return done();
}

}  // namespace shell
