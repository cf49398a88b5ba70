// Waiting for an HTTP answer within the frame's idle time, against the development server: an
// answer that comes back while the frame has time left is taken in that call; on the virtual
// clock, or when the frame has no time left, the call returns without waiting for it.

#include "net/http/frame_wait.h"

#include <gtest/gtest.h>

#include "engine/runtime.h"
#include "net/http/command_envelope.h"
#include "net/net_test_util.h"

namespace {

using namespace nettest;

class WaitWithinFrameTest : public ::testing::Test {
  protected:
    // Starts a POST to the gateway; `done` turns true when it has ended.
    void Send() {
        base::HttpRequest request;
        request.method = base::HttpMethod::Post;
        request.url = server.Gateway();
        request.body = shell::CommandEnvelope::ServerListRequest(1, 190, 1);
        client.Send(std::move(request),
                    [this](base::HttpClient::RequestId, const base::HttpResult&) { done = true; });
    }
    // A real-time runtime on a clock that stands still: after its first frame a frame of one
    // second has all of its time left, or none once `now` is moved past its end.
    engine::RuntimeOptions StillClock() {
        engine::RuntimeOptions o;
        o.clock = engine::ClockMode::RealTime;
        o.targetFps = 1;
        o.timeSource = [this] { return now; };
        o.sleeper = [this](double s) { now += s; };
        return o;
    }

    DevServer server;
    base::HttpClient client;
    bool done = false;
    double now = 10.0;
};

TEST_F(WaitWithinFrameTest, AnAnswerWithinTheFramesIdleTimeIsTakenInTheSameCall) {
    engine::Runtime runtime(StillClock());
    runtime.Step();
    Send();
    EXPECT_TRUE(shell::WaitWithinFrame(client, [this] { return done; }));
    EXPECT_TRUE(done);
}

TEST_F(WaitWithinFrameTest, WithoutIdleTimeItReturnsWithoutWaitingForTheAnswer) {
    // The answer comes after 300 ms: a call that waited for it (a frame has a second) would
    // see it.
    HttpGet(server.Control() + "?delay_ms=300");
    {
        engine::Runtime fixed(engine::RuntimeOptions{});  // the virtual clock
        fixed.Step();
        Send();
        EXPECT_FALSE(shell::WaitWithinFrame(client, [this] { return done; }));
    }
    engine::Runtime late(StillClock());
    late.Step();
    now += 0.9;  // less than the reserve of a quarter frame is left
    EXPECT_FALSE(shell::WaitWithinFrame(client, [this] { return done; }));
    EXPECT_FALSE(done);
    client.AbortAll();
}

}  // namespace
