// The TCP channel against real loopback sockets: connecting (literal addresses, refused
// ports, failed lookups, the strict time-out on the virtual frame times), framing through
// real reads and writes, and the read and write fault paths with their log lines.

#include "net/tcp_channel.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/engine_test_util.h"
#include "net_test_util.h"
#include "support/test_support.h"

namespace {

using namespace nettest;
using shell::TcpChannel;
using State = TcpChannel::ConnectionState;

// A channel with its callbacks recorded.
struct Probe {
    TcpChannel channel;
    std::vector<bool> finishes;
    int disconnects = 0;

    // The callbacks hold the address of this object, so a Probe must stay where it was built and
    // not be copied or moved.
    Probe() {
        channel.OnConnectFinish.push_back([this](bool ok) { finishes.push_back(ok); });
        channel.OnDisconnect.push_back([this] { ++disconnects; });
    }

    // Ticks with no time passing until the attempt is decided.
    bool ConnectTo(const std::string& host, std::uint16_t port) {
        channel.Connect(host, port);
        // Returns true once the attempt is decided either way, so callers still check the state.
        // Ticking with zero keeps the channel's own time-out from running, and the real-time limit
        // of WaitFor is what bounds the loop.
        return WaitFor([&] {
            channel.Tick(0.0f);
            return channel.State() != State::CONNECTING;
        });
    }

    // Ticks (no time passing) until `n` payloads are complete, then takes them all.
    std::vector<Bytes> ReceiveN(std::size_t n) {
        // May return more than n payloads if one tick completes several, and fewer if the channel
        // stops. Leaving on STOPPED saves waiting out the whole limit after a failure.
        std::vector<Bytes> got;
        WaitFor([&] {
            channel.Tick(0.0f);
            while (auto p = channel.Receive()) got.push_back(std::move(*p));
            return got.size() >= n || channel.State() == State::STOPPED;
        });
        return got;
    }
};

// IPv6 wins wherever it stands in the list, and the last one counts. In the mixed row v4a comes
// first and v4b last, yet v6b is chosen. Without any IPv6 address the first IPv4 one is taken, and
// an empty list gives nullopt.
TEST(TcpChannelTest, GetTrueIpTakesTheLastIPv6AddressElseTheFirstIPv4) {
    const auto v4a = *base::IpAddress::Parse("10.0.0.1");
    const auto v4b = *base::IpAddress::Parse("10.0.0.2");
    const auto v6a = *base::IpAddress::Parse("2001:db8::1");
    const auto v6b = *base::IpAddress::Parse("2001:db8::2");
    struct Case {
        std::vector<base::IpAddress> list;
        std::optional<base::IpAddress> expected;
    } cases[] = {
        {{}, std::nullopt}, {{v4a, v4b}, v4a},
        {{v6a, v6b}, v6b},  {{v4a, v6a, v4b, v6b, v4b}, v6b},
        {{v6a, v4a}, v6a},  {{base::IpAddress(), v4b}, v4b},  // an address of no family is skipped
    };
    for (const auto& c : cases) {
        base::HostEntry entry;
        entry.addressList = c.list;
        EXPECT_EQ(TcpChannel::GetTrueIp(entry), c.expected) << c.list.size() << " addresses";
    }
}

TEST(TcpChannelTest, ConnectsToIPv4AndIPv6LiteralsAndReportsSuccessOnce) {
    struct Case {
        base::IpAddress listen;
        std::string host;
    } cases[] = {{base::IpAddress::Loopback(), "127.0.0.1"},
                 {base::IpAddress::IPv6Loopback(), "::1"}};
    for (const auto& c : cases) {
        // The peer listens on the family under test, so the connection can succeed only if the
        // client opens a socket of that family.
        LoopbackPeer peer(c.listen);
        Probe p;
        ASSERT_TRUE(p.ConnectTo(c.host, peer.Port())) << c.host;
        EXPECT_EQ(p.channel.State(), State::CONNECTED) << c.host;
        EXPECT_TRUE(p.channel.IsConnected());
        EXPECT_EQ(p.finishes, std::vector<bool>{true}) << c.host;
        ASSERT_NE(p.channel.SocketForTesting(), nullptr);
        // The socket's family has to follow the literal, not a fixed default.
        EXPECT_EQ(p.channel.SocketForTesting()->Family(), c.listen.IsV6()
                                                              ? base::AddressFamily::InterNetworkV6
                                                              : base::AddressFamily::InterNetwork);
        ASSERT_TRUE(peer.Accept());
        // Ticks after the connection add no second report.
        for (int i = 0; i < 5; ++i) p.channel.Tick(0.5f);
        EXPECT_EQ(p.finishes.size(), 1u);
    }
}

TEST(TcpChannelTest, AHostNameIsResolvedToTheAddressTheChoiceRulePicks) {
    // What "localhost" resolves to depends on the machine. The test applies the same rule to the
    // same lookup and listens on the result, so it holds whether IPv4 or IPv6 is picked.
    const auto chosen = TcpChannel::GetTrueIp(base::ResolveHost("localhost"));
    ASSERT_TRUE(chosen.has_value());
    LoopbackPeer peer(*chosen);
    Probe p;
    ASSERT_TRUE(p.ConnectTo("localhost", peer.Port()));
    EXPECT_EQ(p.channel.State(), State::CONNECTED);
    EXPECT_EQ(p.finishes, std::vector<bool>{true});
}

TEST(TcpChannelTest, ConnectWhileConnectingOrConnectedChangesNothing) {
    LoopbackPeer peer;
    Probe p;
    p.channel.Connect("127.0.0.1", peer.Port());
    // The address of the socket object serves as its identity: a restarted attempt would have to
    // replace it.
    base::Socket* first = p.channel.SocketForTesting();
    p.channel.Tick(0.5f);
    // A loopback connection may complete within the first tick, so the checks for the connecting
    // state run only if it is still pending.
    if (p.channel.State() == State::CONNECTING) {
        p.channel.Connect("127.0.0.1", peer.Port());
        EXPECT_EQ(p.channel.SocketForTesting(), first);
        EXPECT_FLOAT_EQ(p.channel.ConnectingTime(), 0.5f);  // not restarted
    }
    ASSERT_TRUE(WaitFor([&] {
        p.channel.Tick(0.0f);
        return p.channel.IsConnected();
    }));
    // The same call is repeated on an established connection, which must keep its socket and
    // report no second success.
    p.channel.Connect("127.0.0.1", peer.Port());
    EXPECT_EQ(p.channel.SocketForTesting(), first);
    EXPECT_TRUE(p.channel.IsConnected());
    EXPECT_EQ(p.finishes, std::vector<bool>{true});
}

TEST(TcpChannelTest, ARefusedConnectionEndsByTheStrictTimeOut) {
    Probe p;
    enginetest::LogCapture log;
    // The port was bound and released a moment ago, so nothing listens there and the system
    // refuses the connection.
    p.channel.Connect("127.0.0.1", ClosedPort());
    ASSERT_TRUE(p.channel.HasSocket());
    // Let the refusal arrive: it is seen by the poll and deliberately not acted on.
    for (int i = 0; i < 50; ++i) p.channel.Tick(0.0f);
    for (int i = 0; i < 3; ++i) {
        p.channel.Tick(1.0f);
        EXPECT_EQ(p.channel.State(), State::CONNECTING)
            << "after tick " << i + 1;  // 3.0 is not > 3.0
    }
    EXPECT_TRUE(p.finishes.empty());
    // The fourth second takes the total to 4.0, past the limit of 3.0, and this tick ends the
    // attempt.
    p.channel.Tick(1.0f);
    EXPECT_EQ(p.channel.State(), State::STOPPED);
    EXPECT_EQ(p.finishes, std::vector<bool>{false});
    // A failed attempt is reported through OnConnectFinish with false. OnDisconnect belongs to
    // connections that had been established.
    EXPECT_EQ(p.disconnects, 0);
    EXPECT_FALSE(p.channel.HasSocket());
    // Closing also drops the codec, and with it anything still queued.
    EXPECT_EQ(p.channel.StreamCoDec(), nullptr);
    // The time-out closed a real socket, which says so.
    EXPECT_EQ(log.Messages(engine::LogType::Log), std::vector<std::string>{"Socket Shutdown"});
}

TEST(TcpChannelTest, AFailedLookupWaitsWithoutASocketAndClosesSilently) {
    Probe p;
    enginetest::LogCapture log;
    p.channel.Connect("", 4000);  // no name: the resolver fails at once, without a query
    EXPECT_EQ(p.channel.State(), State::CONNECTING);
    // The failed lookup is not reported at once. The channel stays in CONNECTING without a socket
    // and goes through the same time-out as a refused port.
    EXPECT_FALSE(p.channel.HasSocket());
    EXPECT_NE(p.channel.StreamCoDec(), nullptr);
    p.channel.Send(B("queued"));  // a codec exists, so this queues
    p.channel.Tick(2.0f);
    // The total is now exactly 3.0 s, which is not yet past the limit. The quarter second below
    // makes 3.25 and ends the attempt.
    p.channel.Tick(1.0f);
    EXPECT_TRUE(p.finishes.empty());
    p.channel.Tick(0.25f);
    EXPECT_EQ(p.finishes, std::vector<bool>{false});
    EXPECT_TRUE(log.Lines().empty());  // no socket, so no "Socket Shutdown"
}

TEST(TcpChannelTest, BadArgumentsRaiseAndLeaveTheChannelStopped) {
    TcpChannel channel;
    // Ports end at 65535. The value arrives as a wider integer and is checked before the state
    // changes, so the channel remains STOPPED.
    EXPECT_THROW(channel.Connect("127.0.0.1", 70000), std::invalid_argument);
    EXPECT_THROW(channel.Connect("127.0.0.1", -1), std::invalid_argument);
    EXPECT_EQ(channel.State(), State::STOPPED);
    // Sending and receiving differ on a stopped channel: Send throws because there is nowhere to
    // queue, while Receive just has nothing to give.
    EXPECT_THROW(channel.Send(B("x")), std::logic_error);
    EXPECT_EQ(channel.Receive(), std::nullopt);
    enginetest::LogCapture log;
    channel.Close();  // stopped: nothing happens, nothing is logged
    EXPECT_TRUE(log.Lines().empty());
}

TEST(TcpChannelTest, IncomingFramesArriveWhateverTheReadsCutThemInto) {
    const Bytes a = B("alpha"), b = B("bravo-bravo"), c(3000, 0x5A);
    Bytes c2 = c;
    // Different first and last bytes make a shifted or shortened payload show up, which 3000 equal
    // bytes would not.
    c2[0] = 1;
    c2[2999] = 2;
    struct Case {
        const char* name;
        // Two-byte writes cut the 4-byte length in half, 700-byte writes spread one payload over
        // several reads, and an empty payload is a frame of nothing but its length. None of them
        // may change what Receive returns.
        std::vector<Bytes> payloads;
        std::size_t writeSize;  // peer write size; 0 = all at once
    } cases[] = {
        {"three frames in one write", {a, b, B("c")}, 0},
        {"split inside the length", {a, b}, 2},
        {"one byte per write", {a, b}, 1},
        {"3000-byte payload", {c2, a}, 700},
        {"empty payload", {Bytes{}, a}, 0},
    };
    for (const auto& tc : cases) {
        LoopbackPeer peer;
        Probe p;
        ASSERT_TRUE(p.ConnectTo("127.0.0.1", peer.Port())) << tc.name;
        ASSERT_TRUE(peer.Accept());
        Bytes stream;
        for (const Bytes& payload : tc.payloads) {
            Bytes f = RawFrame(payload);
            stream.insert(stream.end(), f.begin(), f.end());
        }
        std::vector<Bytes> got;
        // Written in one go, the frames may arrive in a single read, so the channel has to take
        // several payloads out of it.
        if (tc.writeSize == 0) {
            peer.Send(stream);
            got = p.ReceiveN(tc.payloads.size());
        } else {
            for (std::size_t i = 0; i < stream.size(); i += tc.writeSize) {
                const std::size_t n = std::min(tc.writeSize, stream.size() - i);
                peer.Send(Bytes(stream.begin() + static_cast<std::ptrdiff_t>(i),
                                stream.begin() + static_cast<std::ptrdiff_t>(i + n)));
                // Each piece is read by a tick of its own before the next is sent.
                const int heldBefore = p.channel.StreamCoDec()->CurSplitPos();
                // A piece that finishes a payload may leave the split position where it was, so a
                // longer result list counts as progress too.
                const std::size_t gotBefore = got.size();
                // The outcome of the wait is not checked. If no progress is seen in 500 ms the
                // loop sends the next piece, and the comparison at the end decides.
                WaitFor(
                    [&] {
                        p.channel.Tick(0.0f);
                        while (auto x = p.channel.Receive()) got.push_back(std::move(*x));
                        return p.channel.StreamCoDec()->CurSplitPos() != heldBefore ||
                               got.size() != gotBefore;
                    },
                    std::chrono::milliseconds(500));
            }
            // Collects what the pieces left over. If everything has arrived the count is zero, and
            // ReceiveN ticks once and returns.
            auto rest = p.ReceiveN(tc.payloads.size() - got.size());
            got.insert(got.end(), rest.begin(), rest.end());
        }
        EXPECT_EQ(got, tc.payloads) << tc.name;
        EXPECT_TRUE(p.channel.IsConnected()) << tc.name;
    }
}

TEST(TcpChannelTest, PayloadsSentWhileConnectingLeaveInOrderOnceConnected) {
    LoopbackPeer peer;
    Probe p;
    p.channel.Connect("127.0.0.1", peer.Port());
    const Bytes big(3000, 0xC3);
    // The codec exists from Connect on, so payloads are accepted before there is a connection and
    // wait in the queue.
    p.channel.Send(B("first"));
    p.channel.Send(big);
    p.channel.Send(Bytes{});
    ASSERT_TRUE(WaitFor([&] {
        p.channel.Tick(0.0f);
        return p.channel.IsConnected();
    }));
    ASSERT_TRUE(peer.Accept());
    p.channel.Tick(0.0f);  // the connected tick writes
    const Bytes expected = Concat({RawFrame(B("first")), RawFrame(big), RawFrame({})});
    WaitFor([&] {
        p.channel.Tick(0.0f);
        // Both conditions are needed: the queue can be empty while a frame is still partly in the
        // sending buffer, and the buffer can be empty while frames wait in the queue.
        return p.channel.StreamCoDec()->LeftSendingBytes() == 0 &&
               p.channel.StreamCoDec()->QueuedSendCount() == 0;
    });
    EXPECT_EQ(peer.Read(expected.size()), expected);
    // The buffer has to hold the largest frame whole: 3000 bytes of payload and 4 of length.
    EXPECT_GE(p.channel.StreamCoDec()->SendingBufferSize(), 3004);
}

TEST(TcpChannelTest, AFrameLargerThanTheSocketTakesSeveralTicksAndStaysWhole) {
    LoopbackPeer peer;
    Probe p;
    ASSERT_TRUE(p.ConnectTo("127.0.0.1", peer.Port()));
    ASSERT_TRUE(peer.Accept());
    // Eight megabytes stay below the default frame cap of sixteen but are more than one write can
    // hand to the socket.
    Bytes big(8 * 1024 * 1024);
    // The pattern runs through all 256 byte values before it repeats, so lost or doubled stretches
    // are likely to break the comparison.
    for (std::size_t i = 0; i < big.size(); ++i) big[i] = static_cast<std::uint8_t>(i * 7);
    p.channel.Send(big);
    p.channel.Send(B("after"));
    const Bytes expected = Concat({RawFrame(big), RawFrame(B("after"))});
    Bytes got;
    // The peer must read while this thread ticks. With nobody reading, the socket would fill up
    // and the writes would stop advancing. The result is used after the join, so it needs no lock.
    std::thread reader([&] { got = peer.Read(expected.size(), std::chrono::seconds(30)); });
    WaitFor(
        [&] {
            p.channel.Tick(0.0f);
            return p.channel.StreamCoDec()->LeftSendingBytes() == 0 &&
                   p.channel.StreamCoDec()->QueuedSendCount() == 0;
        },
        std::chrono::seconds(30));
    reader.join();
    // Compares inside EXPECT_TRUE so that a failure prints two sizes and not megabytes of bytes.
    EXPECT_TRUE(got == expected) << got.size() << " of " << expected.size() << " bytes";
}

TEST(TcpChannelTest, ManySmallFramesOutrunningTheReaderArriveWholeAndInOrder) {
    LoopbackPeer peer;
    Probe p;
    ASSERT_TRUE(p.ConnectTo("127.0.0.1", peer.Port()));
    ASSERT_TRUE(peer.Accept());
    // Several megabytes of small frames: more than the socket holds, so writes end part-way
    // through a batch and the rest follows on later ticks.
    Bytes expected;
    for (int i = 0; i < 60000; ++i) {
        // Sizes run from 1 to 120 and are never zero, so the next line can set the first byte. The
        // fill is the low byte of i and the first byte its next eight bits. For i = 300 that gives
        // 61 bytes of 44, the first replaced by 1, so a missing or swapped frame is noticed.
        Bytes payload(static_cast<std::size_t>(1 + (i * 13) % 120), static_cast<std::uint8_t>(i));
        payload[0] = static_cast<std::uint8_t>(i >> 8);
        // The expected frame is built before the payload is moved into the channel.
        const Bytes frame = RawFrame(payload);
        expected.insert(expected.end(), frame.begin(), frame.end());
        p.channel.Send(std::move(payload));
    }
    Bytes got;
    // Reading starts after all 60000 frames are queued, about 3.9 MB with their lengths.
    std::thread reader([&] { got = peer.Read(expected.size(), std::chrono::seconds(30)); });
    WaitFor(
        [&] {
            p.channel.Tick(0.0f);
            return p.channel.StreamCoDec()->LeftSendingBytes() == 0 &&
                   p.channel.StreamCoDec()->QueuedSendCount() == 0;
        },
        std::chrono::seconds(30));
    reader.join();
    EXPECT_TRUE(got == expected) << got.size() << " of " << expected.size() << " bytes";
    EXPECT_TRUE(p.channel.IsConnected());
}

// A server that closes its side (FIN) ends the connection as a read error does: at once with
// nothing sent, in the middle of a frame, and after a message the client took.
// How the server ends a connection cleanly (a FIN), and what the client took before it.
// Rows print as their names in test names and failures.
using testsupport::PrintTo;

struct CleanCloseCase {
    const char* name;
    // What the server sends before it closes.
    Bytes sent;
    // Whether the test takes the whole payload before the server closes.
    bool receiveFirst = false;
};

// Runs the same checks for each row of the table below.
class TcpChannelCleanCloseTest : public ::testing::TestWithParam<CleanCloseCase> {};

// Whatever came before it, the server's close must lead to one warning, one "Socket Shutdown" and
// one disconnect callback.
TEST_P(TcpChannelCleanCloseTest, IsTheEndOfTheStreamLoggedClosedAndRaisedOnce) {
    const CleanCloseCase& c = GetParam();
    LoopbackPeer peer;
    Probe p;
    ASSERT_TRUE(p.ConnectTo("127.0.0.1", peer.Port()));
    ASSERT_TRUE(peer.Accept());
    peer.Send(c.sent);
    // Taking the message first makes sure the close is met with no unread payload in the channel.
    if (c.receiveFirst) {
        EXPECT_EQ(p.ReceiveN(1), std::vector<Bytes>{B("welcome")});
    }
    enginetest::LogCapture log;
    peer.Conn().Close();
    // Something is waiting to be sent when the end of the stream is read. The exact log lists
    // below leave no room for a send error beside the receive warning.
    p.channel.Send(B("not written"));
    ASSERT_TRUE(WaitFor([&] {
        p.channel.Tick(0.0f);
        return p.channel.State() == State::STOPPED;
    })) << "the channel still thinks it is connected";
    EXPECT_FALSE(p.channel.IsConnected());
    EXPECT_EQ(p.disconnects, 1);
    // The end of the stream has no socket error to name, so the channel puts its own text in that
    // place.
    EXPECT_EQ(
        log.Messages(engine::LogType::Warning),
        std::vector<std::string>{std::string("Tcp Receive Error: ") + TcpChannel::kEndOfStream});
    EXPECT_EQ(log.Messages(engine::LogType::Log), std::vector<std::string>{"Socket Shutdown"});
    // Further ticks on the stopped channel must not call back again.
    for (int i = 0; i < 3; ++i) p.channel.Tick(1.0f);
    EXPECT_EQ(p.disconnects, 1);
}

INSTANTIATE_TEST_SUITE_P(Closes, TcpChannelCleanCloseTest,
                         ::testing::Values(CleanCloseCase{"AtOnce", {}},
                                           // The length and two bytes of a nine-byte payload.
                                           CleanCloseCase{"MidFrame", Bytes{0, 0, 0, 9, 'c', 'u'}},
                                           CleanCloseCase{"AfterAMessage", RawFrame(B("welcome")),
                                                          true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(TcpChannelTest, AResetConnectionLogsTheSocketErrorNameAndDisconnectsOnce) {
    LoopbackPeer peer;
    Probe p;
    ASSERT_TRUE(p.ConnectTo("127.0.0.1", peer.Port()));
    ASSERT_TRUE(peer.Accept());
    enginetest::LogCapture log;
    // A reset reaches the client as a failed read, so the log names the socket error and not the
    // end of the stream.
    peer.Reset();
    ASSERT_TRUE(WaitFor([&] {
        p.channel.Tick(0.0f);
        return p.channel.State() == State::STOPPED;
    }));
    EXPECT_EQ(p.disconnects, 1);
    EXPECT_EQ(log.Messages(engine::LogType::Warning),
              std::vector<std::string>{"Tcp Receive Error: ConnectionReset"});
    EXPECT_EQ(log.Messages(engine::LogType::Log), std::vector<std::string>{"Socket Shutdown"});
    for (int i = 0; i < 3; ++i) p.channel.Tick(1.0f);
    EXPECT_EQ(p.disconnects, 1);
    // The lost connection is not reported as a failed attempt: the one entry is the earlier
    // success.
    EXPECT_TRUE(p.finishes == std::vector<bool>{true});
}

TEST(TcpChannelTest, ABadFrameLengthClosesLikeAReadErrorAndDropsWhatThatTickDecoded) {
    // The values are -1, the smallest 32-bit integer and one byte more than the default cap. The
    // smallest is written as a subtraction because 2147483648 does not fit an int literal.
    for (std::int32_t bad : {-1, -2147483647 - 1, 16 * 1024 * 1024 + 1}) {
        LoopbackPeer peer;
        Probe p;
        ASSERT_TRUE(p.ConnectTo("127.0.0.1", peer.Port()));
        ASSERT_TRUE(peer.Accept());
        enginetest::LogCapture log;
        Bytes badHeader;
        PutBE32(badHeader, static_cast<std::uint32_t>(bad));
        // A good frame comes first, so the codec has already decoded a payload when it meets the
        // bad length. The bytes after that length cannot be assigned to any frame, so the
        // connection has to end.
        peer.Send(Concat({RawFrame(B("good")), badHeader, B("xyz")}));
        // Queued to show the order within a tick: reading comes before writing, so a failed read
        // keeps this from being sent.
        p.channel.Send(B("not written"));
        ASSERT_TRUE(WaitFor([&] {
            p.channel.Tick(0.0f);
            return p.channel.State() == State::STOPPED;
        }));
        EXPECT_EQ(p.channel.Receive(), std::nullopt) << bad;  // "good" went with the codec
        EXPECT_EQ(p.disconnects, 1);
        auto warnings = log.Messages(engine::LogType::Warning);
        ASSERT_EQ(warnings.size(), 1u);
        EXPECT_NE(warnings[0].find("Tcp Receive Error: "), std::string::npos);
        // The warning carries the length as a signed number, so -1 appears as "-1" and not as
        // 4294967295.
        EXPECT_NE(warnings[0].find(std::to_string(bad)), std::string::npos) << warnings[0];
        // Nothing was written in the failing tick.
        EXPECT_TRUE(peer.Read(1, std::chrono::milliseconds(50)).empty());
    }
}

TEST(TcpChannelTest, TheMaximumFrameSizeIsASetting) {
    LoopbackPeer peer;
    Probe p;
    p.channel.SetMaxFrameSize(100);
    ASSERT_TRUE(p.ConnectTo("127.0.0.1", peer.Port()));
    ASSERT_TRUE(peer.Accept());
    // The cap applies to the payload without its 4-byte length and is inclusive: 100 bytes pass
    // although the frame takes 104 on the wire. The 101 bytes sent later close the channel.
    peer.Send(RawFrame(Bytes(100, 1)));
    EXPECT_EQ(p.ReceiveN(1), std::vector<Bytes>{Bytes(100, 1)});
    EXPECT_TRUE(p.channel.IsConnected());
    peer.Send(RawFrame(Bytes(101, 2)));
    EXPECT_TRUE(p.ReceiveN(1).empty());
    EXPECT_EQ(p.channel.State(), State::STOPPED);
    EXPECT_EQ(p.disconnects, 1);
}

TEST(TcpChannelTest, AWriteThatFailsLogsTcpSendErrorAndDisconnectsWithoutASignal) {
    LoopbackPeer peer;
    Probe p;
    ASSERT_TRUE(p.ConnectTo("127.0.0.1", peer.Port()));
    ASSERT_TRUE(peer.Accept());
    enginetest::LogCapture log;
    // Our own sending side is shut, so the next write fails (EPIPE) while reads still work.
    ASSERT_EQ(p.channel.SocketForTesting()->Shutdown(base::SocketShutdown::Send),
              base::SocketError::Success);
    // On POSIX systems writing to a socket whose sending side is shut also raises SIGPIPE, which
    // by default ends the process. The test reaching its checks shows that this does not happen.
    p.channel.Send(B("ping"));
    // One tick is enough: the failed write closes the channel and calls back before Tick returns.
    p.channel.Tick(0.0f);
    EXPECT_EQ(p.channel.State(), State::STOPPED);
    EXPECT_EQ(p.disconnects, 1);
    // Send errors are logged at the plain Log level, unlike receive errors, which are warnings.
    // That puts both lines in one list, with the cause before the shutdown.
    auto infos = log.Messages(engine::LogType::Log);
    ASSERT_EQ(infos.size(), 2u);
    EXPECT_EQ(infos[0], "Tcp Send Error: Shutdown");
    EXPECT_EQ(infos[1], "Socket Shutdown");
}

TEST(TcpChannelTest, WritingToAPeerThatHasGoneEndsInADisconnectNotACrash) {
    LoopbackPeer peer;
    Probe p;
    ASSERT_TRUE(p.ConnectTo("127.0.0.1", peer.Port()));
    ASSERT_TRUE(peer.Accept());
    p.channel.Send(B("never read"));
    p.channel.Tick(0.0f);
    // The bytes must have reached the peer before it closes, because it is the unread data that
    // turns the close into a reset.
    ASSERT_TRUE(WaitFor([&] { return peer.Conn().Poll(0, base::SelectMode::SelectRead); }));
    peer.Conn().Close();  // closing with unread data resets the connection
    peer.CloseListener();
    enginetest::LogCapture log;
    // Keeps sending until the channel notices, since a first write may still succeed locally after
    // the peer has gone.
    ASSERT_TRUE(WaitFor([&] {
        p.channel.Send(Bytes(512, 7));
        p.channel.Tick(0.0f);
        return p.channel.State() == State::STOPPED;
    }));
    EXPECT_EQ(p.disconnects, 1);
    // Timing decides whether the read or the write meets the broken connection first, so either
    // prefix is accepted. Calling rfind with position 0 tests whether the line starts with it.
    bool named = false;
    for (const auto& l : log.Lines()) {
        named |= l.message.rfind("Tcp Send Error: ", 0) == 0 ||
                 l.message.rfind("Tcp Receive Error: ", 0) == 0;
    }
    EXPECT_TRUE(named);
}

TEST(TcpChannelTest, CloseDropsEverythingAndTheChannelCanConnectAgain) {
    LoopbackPeer peer;
    Probe p;
    ASSERT_TRUE(p.ConnectTo("127.0.0.1", peer.Port()));
    ASSERT_TRUE(peer.Accept());
    peer.Send(Concat({RawFrame(B("one")), B("\0\0")}));
    // Waits until one payload is decoded but not taken, so that Close has something received to
    // discard.
    WaitFor([&] {
        p.channel.Tick(0.0f);
        return p.channel.StreamCoDec()->ReceivedCount() == 1;
    });
    // This one is discarded from the sending side. The queue count after reconnecting confirms
    // that it does not travel on the new connection.
    p.channel.Send(B("queued"));
    p.channel.Close();
    EXPECT_EQ(p.channel.Receive(), std::nullopt);
    EXPECT_EQ(p.disconnects, 0);  // Close raises nothing
    EXPECT_EQ(p.finishes.size(), 1u);

    ASSERT_TRUE(p.ConnectTo("127.0.0.1", peer.Port()));
    ASSERT_TRUE(peer.Accept());
    // The new connection starts with an empty codec, so no half-read frame or queued payload of
    // the old one can mix into its stream.
    EXPECT_EQ(p.channel.StreamCoDec()->CurSplitPos(), 0);
    EXPECT_EQ(p.channel.StreamCoDec()->QueuedSendCount(), 0u);
    EXPECT_EQ(p.finishes, (std::vector<bool>{true, true}));
}

}  // namespace
