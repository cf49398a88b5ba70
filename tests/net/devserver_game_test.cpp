// The development server's TCP game server, driven through the client's own channel: echo,
// the scripted message ids, pushed notices, and each fault switch as the client meets it.

#include <gtest/gtest.h>

#include "base/json.h"
#include "engine/engine_test_util.h"
#include "net/msg_co_dec.h"
#include "net/tcp_channel.h"
#include "net_test_util.h"

namespace {

using namespace nettest;
using shell::TcpChannel;

// Runs a real server process next to one client channel. The channel moves data only when Tick is
// called, so every wait in these tests polls with a condition that ticks it. Derived fixtures pass
// fault switches as start arguments.
class DevServerGameTest : public ::testing::Test {
  protected:
    explicit DevServerGameTest(std::vector<std::string> args = {}) : server(std::move(args)) {
        channel.OnDisconnect.push_back([this] { ++disconnects; });
    }

    // A failed assertion here returns from this helper only; the calling test continues.
    void Connect() {
        channel.Connect(server.GameHost(), server.GamePort());
        ASSERT_TRUE(WaitFor([&] {
            channel.Tick(0.0f);
            return channel.IsConnected();
        }));
    }
    void Send(int id, const Bytes& body) {
        channel.Send(codec.Encode(id, shell::MsgType::NOTICE, 0, body));
    }
    // Messages until `n` arrived or the channel stopped.
    std::vector<shell::MsgObject> Receive(std::size_t n) {
        // May return more than n messages, as each round empties the queue, or fewer if the
        // channel stops or the wait runs out. The result of WaitFor is dropped for that reason,
        // and callers check the size themselves.
        std::vector<shell::MsgObject> got;
        WaitFor([&] {
            channel.Tick(0.0f);
            while (auto p = channel.Receive()) got.push_back(codec.Decode(*p));
            return got.size() >= n || channel.State() == TcpChannel::ConnectionState::STOPPED;
        });
        return got;
    }

    // Declared before the channel, so it is destroyed after it and the server outlives the
    // connection.
    DevServer server;
    TcpChannel channel;
    shell::MsgCoDec codec;
    int disconnects = 0;
};

TEST_F(DevServerGameTest, EchoesMessagesAndAnswersTheScriptedIds) {
    Connect();
    Send(1234, B("hello"));
    Send(1235, {});
    Send(10, {});
    // Message 200 carries a four-byte big-endian count, here 3, and is answered by that many 201
    // messages. With two echoes and the 11 that answers 10, that makes the 6 messages awaited
    // below.
    Bytes count;
    PutBE32(count, 3);
    Send(200, count);
    auto got = Receive(6);
    ASSERT_EQ(got.size(), 6u);
    EXPECT_EQ(got[0].MsgID, 1234);
    EXPECT_EQ(got[0].RawContent, B("hello"));
    EXPECT_EQ(got[1].MsgID, 1235);
    EXPECT_TRUE(got[1].RawContent.empty());
    EXPECT_EQ(got[2].MsgID, 11);
    EXPECT_EQ(got[2].RawContent.size(), 8u);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(got[3 + i].MsgID, 201);
        EXPECT_EQ(got[3 + i].RawContent, B("notice " + std::to_string(i + 1)));
    }
    Send(299, {});  // the server closes: reads end (0 bytes) and the next writes fail
    ASSERT_TRUE(WaitFor([&] {
        channel.Tick(0.0f);
        if (channel.IsConnected()) channel.Send(Bytes(8, 0));
        return !channel.IsConnected();
    }));
    // However many writes were tried after the close, the callback must run just once.
    EXPECT_EQ(disconnects, 1);
}

TEST_F(DevServerGameTest, NoticesCanBePushedThroughTheControlEndpoint) {
    Connect();
    // The client can see the connection as open before the server has registered it, so the push
    // is repeated until it reports one client. Earlier tries reached nobody, which is why exactly
    // one message follows.
    ASSERT_TRUE(WaitFor([&] {
        return HttpGet(server.Control() + "/push?id=777&body=news") == "{\"clients\":1}\n";
    }));
    auto got = Receive(1);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].MsgID, 777);
    EXPECT_EQ(got[0].RawContent, B("news"));
}

class SplitFramesTest : public DevServerGameTest {
  protected:
    // The switch is given at start, so it applies from the first byte the server writes.
    SplitFramesTest() : DevServerGameTest({"--fault", "split_frames=1"}) {}
};

TEST_F(SplitFramesTest, OneByteWritesStillArriveAsWholeMessages) {
    Connect();
    // A body this long arrives in many pieces, so the decoder must keep partial frames between
    // reads. The short message after it shows that the next frame still starts at the right byte.
    const Bytes big(3000, 0x42);
    Send(1, big);
    Send(2, B("x"));
    auto got = Receive(2);
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[0].RawContent, big);
    EXPECT_EQ(got[1].RawContent, B("x"));
}

TEST_F(DevServerGameTest, ACloseMidFrameDeliversNothingOfThatFrame) {
    Connect();
    Send(1, B("whole"));
    // A complete round trip first, so that the later silence can only come from the switch.
    ASSERT_EQ(Receive(1).size(), 1u);
    HttpGet(server.Control() + "?close_mid_frame=1");
    Send(2, B("cut in half"));
    // Half a frame then the end of the stream: nothing is delivered, the reads see the end,
    // and the channel learns the connection is gone when it next writes.
    std::vector<shell::MsgObject> got;
    ASSERT_TRUE(WaitFor([&] {
        channel.Tick(0.0f);
        while (auto p = channel.Receive()) got.push_back(codec.Decode(*p));
        // Writing begins only once part of a frame is held, so the channel cannot fail before the
        // cut frame has reached it.
        if (channel.IsConnected() && channel.StreamCoDec()->CurSplitPos() > 0)
            channel.Send(Bytes(8, 0));
        return !channel.IsConnected();
    }));
    EXPECT_TRUE(got.empty());
    EXPECT_EQ(disconnects, 1);
}

TEST_F(DevServerGameTest, AnOversizedLengthClosesTheChannelWithAWarningNamingIt) {
    Connect();
    HttpGet(server.Control() + "?bad_length=2147483000");
    // Captured from just before the message that provokes the bad frame, so the count of one
    // warning covers that frame alone. The length is 647 below the largest signed 32-bit value, so
    // it must be refused for its size and not for a negative sign.
    enginetest::LogCapture log;
    Send(1, B("echo me"));
    EXPECT_TRUE(Receive(1).empty());
    EXPECT_EQ(channel.State(), TcpChannel::ConnectionState::STOPPED);
    EXPECT_EQ(disconnects, 1);
    auto warnings = log.Messages(engine::LogType::Warning);
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_NE(warnings[0].find("2147483000"), std::string::npos) << warnings[0];
}

TEST_F(DevServerGameTest, TheControlEndpointRejectsUnknownSwitches) {
    EXPECT_NE(HttpGet(server.Control() + "?no_such=1").find("unknown switch"), std::string::npos);
    // One query may set several switches, and the reply shows the resulting state.
    auto state = base::Json::parse(HttpGet(server.Control() + "?delay_ms=5&answer=garbage"));
    EXPECT_EQ(state["delay_ms"], 5);
    EXPECT_EQ(state["answer"], "garbage");
    state = base::Json::parse(HttpGet(server.Control() + "?reset=1"));
    EXPECT_EQ(state["delay_ms"], 0);
}

}  // namespace
