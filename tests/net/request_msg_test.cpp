// The waitable request record, on a hand-driven clock.

#include "net/request_msg.h"

#include <gtest/gtest.h>

namespace {

using shell::RequestMsg;
using namespace std::chrono_literals;

// Source captures this clock by address, so moving "now" forward is seen by records already made.
// The clock must outlive them, which is why tests declare it first.
struct FakeClock {
    RequestMsg::TimePoint now{std::chrono::hours(1000)};
    RequestMsg::NowSource Source() {
        return [this] { return now; };
    }
};

TEST(RequestMsgTest, WithoutALimitItWaitsUntilAReplyIsSetHoweverLongThatTakes) {
    FakeClock clock;
    // Zero means no limit just as a negative value does. Neither ends the wait after a full day.
    for (float timeout : {-1.0f, 0.0f}) {
        RequestMsg r(7, timeout, clock.Source());
        clock.now += 24h;
        EXPECT_TRUE(r.KeepWaiting()) << timeout;
        EXPECT_EQ(r.Current(), std::nullopt);
        r.SetMessage({1, 2, 3});
        EXPECT_FALSE(r.KeepWaiting());
        EXPECT_EQ(r.Current(), (std::vector<std::uint8_t>{1, 2, 3}));
        EXPECT_EQ(r.RequestID(), 7);
    }
}

TEST(RequestMsgTest, ALimitEndsTheWaitAtExactlyItsSecondsAndResetRestartsIt) {
    FakeClock clock;
    RequestMsg r(1, 2.0f, clock.Source());
    clock.now += 1999ms;
    EXPECT_TRUE(r.KeepWaiting());
    clock.now += 1ms;
    EXPECT_FALSE(r.KeepWaiting());  // at least Timeout seconds have passed
    EXPECT_EQ(r.Current(), std::nullopt);
    // Reset takes the present clock reading as the new start, so the full two seconds are
    // available again and 2.5 s later they are used up.
    r.Reset();
    EXPECT_TRUE(r.KeepWaiting());
    clock.now += 2500ms;
    EXPECT_FALSE(r.KeepWaiting());
    EXPECT_FLOAT_EQ(r.Timeout(), 2.0f);
}

TEST(RequestMsgTest, AReplyEndsTheWaitBeforeTheLimitEvenWhenEmpty) {
    FakeClock clock;
    RequestMsg r(2, 5.0f, clock.Source());
    // An empty reply is still a reply: Current holds an empty vector, not nullopt as it does after
    // a time-out.
    r.SetMessage({});
    EXPECT_FALSE(r.KeepWaiting());
    ASSERT_TRUE(r.Current().has_value());
    EXPECT_TRUE(r.Current()->empty());
}

TEST(RequestMsgTest, TheDefaultClockIsTheWallClock) {
    const auto before = std::chrono::system_clock::now();
    RequestMsg r(3, 60.0f);
    // The start time must lie between two readings of the system clock taken around the
    // construction.
    EXPECT_GE(r.StartTime(), before);
    EXPECT_LE(r.StartTime(), std::chrono::system_clock::now());
    EXPECT_TRUE(r.KeepWaiting());
}

}  // namespace
