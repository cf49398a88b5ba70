/*
 * Exercises the TCP socket wrapper, the address type, host lookup and the error mapping over real
 * loopback connections. Most connection tests start from ConnectPair, which listens on a free
 * port, connects a non-blocking client and accepts the other end. They then send, receive or
 * close, and check the error values that come back. These tests run once per address family, and
 * the IPv6 run is skipped where ::1 cannot be used. Polling loops have a fixed number of waits, so
 * a lost event shows up as a failed check.
 */
#include "base/socket.h"

#include <gtest/gtest.h>

#include <ostream>

#include <netdb.h>
#include <cerrno>
#include <csignal>
#include <string>
#include <vector>

// The address families print by name in test names and failures.
namespace base {
// Lives in the namespace of AddressFamily because GoogleTest finds PrintTo by argument-dependent
// lookup; elsewhere it would not be picked up.
inline void PrintTo(AddressFamily family, std::ostream* os) {
    *os << (family == AddressFamily::InterNetwork     ? "IPv4"
            : family == AddressFamily::InterNetworkV6 ? "IPv6"
                                                      : "Unspecified");
}
}  // namespace base

namespace {

using base::AddressFamily;
using base::ConnectStatus;
using base::IpAddress;
using base::SelectMode;
using base::Socket;
using base::SocketError;

// A tenth of a second in microseconds; with kMaxWaits rounds a loop gives up after about ten
// seconds.
constexpr int kPollMicros = 100'000;  // per wait; loops are bounded by a count
constexpr int kMaxWaits = 100;

// Any family other than InterNetworkV6 gets the IPv4 loopback, Unspecified included.
IpAddress LoopbackOf(AddressFamily family) {
    return family == AddressFamily::InterNetworkV6 ? IpAddress::IPv6Loopback()
                                                   : IpAddress::Loopback();
}

// Holds all three sockets so they live as long as the test. If the setup fails early, the later
// members stay invalid, which is why callers assert on server before using the pair.
struct Pair {
    Socket listener;
    Socket client;  // non-blocking
    Socket server;  // the accepted end, blocking
};

// A connected loopback pair; the client goes through a non-blocking connect, as the channel does.
Pair ConnectPair(AddressFamily family) {
    // The checks below are EXPECT because ASSERT needs a function that returns void; the caller
    // decides whether to stop.
    Pair p;
    SocketError err = SocketError::Success;
    // Port 0 lets the system choose a free port, which LocalPort reads back below. This keeps
    // parallel runs from colliding on a fixed number.
    p.listener = Socket::ListenTcp(LoopbackOf(family), 0, 8, &err);
    EXPECT_TRUE(p.listener.IsValid()) << base::SocketErrorName(err);
    if (!p.listener.IsValid()) return p;
    const std::uint16_t port = p.listener.LocalPort();
    EXPECT_NE(port, 0);

    p.client = Socket::CreateTcp(family, &err);
    EXPECT_TRUE(p.client.IsValid());
    EXPECT_EQ(p.client.SetBlocking(false), SocketError::Success);
    EXPECT_EQ(p.client.SetNoDelay(true), SocketError::Success);
    // A connect still under way must be reported as WouldBlock, not InProgress, even though
    // EINPROGRESS by itself maps to InProgress. Loopback may also finish at once, so Success is
    // accepted too.
    SocketError c = p.client.Connect(LoopbackOf(family), port);
    EXPECT_TRUE(c == SocketError::WouldBlock || c == SocketError::Success)
        << base::SocketErrorName(c);

    bool connected = false;
    for (int i = 0; i < kMaxWaits && !connected; ++i) {
        // Writable is the sign that a non-blocking connect has finished; CheckConnect afterwards
        // confirms that it finished well.
        if (p.client.Poll(kPollMicros, SelectMode::SelectWrite)) connected = true;
    }
    EXPECT_TRUE(connected);
    EXPECT_FALSE(p.client.Poll(0, SelectMode::SelectError));
    EXPECT_EQ(p.client.CheckConnect(), ConnectStatus::Connected);

    // Waits up to one second for the connection to reach the listener, since the client can see
    // its side complete first.
    EXPECT_TRUE(p.listener.Poll(kPollMicros * 10, SelectMode::SelectRead));
    p.server = p.listener.Accept(&err);
    EXPECT_TRUE(p.server.IsValid()) << base::SocketErrorName(err);
    return p;
}

// Tries a real listener on ::1 instead of looking at settings, because a system can support IPv6
// and still have no usable loopback address.
bool Ipv6LoopbackUsable() {
    SocketError err;
    Socket s = Socket::ListenTcp(IpAddress::IPv6Loopback(), 0, 1, &err);
    return s.IsValid();
}

// Reads until `want` bytes arrived from a non-blocking socket (bounded waits).
std::string ReceiveExactly(Socket& s, std::size_t want) {
    std::string got;
    char buf[4096];
    // The bound only holds for a non-blocking socket: on a blocking one, Receive itself could wait
    // forever and the count would never advance.
    for (int i = 0; i < kMaxWaits * 10 && got.size() < want; ++i) {
        auto r = s.Receive(buf, sizeof buf);
        if (r.Ok() && r.bytes > 0) {
            // Each read takes up to 4096 bytes whatever is still wanted, so surplus bytes land in
            // the result and fail the caller's comparison.
            got.append(buf, r.bytes);
        } else if (r.error == SocketError::WouldBlock) {
            s.Poll(kPollMicros, SelectMode::SelectRead);
        } else {
            // Reached on a real error and also on a clean end of stream, which is Ok with 0 bytes.
            // The caller then gets what arrived so far and notices the shortfall.
            break;
        }
    }
    return got;
}

class SocketFamilyTest : public ::testing::TestWithParam<AddressFamily> {
  protected:
    // A skip raised in SetUp keeps the test body from running, so the tests need no check of their
    // own.
    void SetUp() override {
        if (GetParam() == AddressFamily::InterNetworkV6 && !Ipv6LoopbackUsable())
            GTEST_SKIP() << "no ::1 here";
    }
};

TEST_P(SocketFamilyTest, NonBlockingConnectAcceptAndExchangeBothWays) {
    Pair p = ConnectPair(GetParam());
    ASSERT_TRUE(p.server.IsValid());
    EXPECT_EQ(p.client.Family(), GetParam());
    auto remote = p.server.RemoteAddress();
    ASSERT_TRUE(remote);
    EXPECT_EQ(*remote, LoopbackOf(GetParam()));

    // Nothing to read yet: a non-blocking receive says so instead of waiting.
    char buf[16];
    // Must come before the server sends anything, or there would be data to read.
    auto empty = p.client.Receive(buf, sizeof buf);
    EXPECT_EQ(empty.error, SocketError::WouldBlock);
    EXPECT_EQ(base::SocketErrorName(empty.error), "WouldBlock");
    EXPECT_FALSE(p.client.Poll(0, SelectMode::SelectRead));

    const std::string up = "hello from the client";
    auto sent = p.client.Send(up.data(), up.size());
    ASSERT_TRUE(sent.Ok());
    EXPECT_EQ(sent.bytes, up.size());
    // The accepted end starts out blocking, and ReceiveExactly needs it non-blocking.
    p.server.SetBlocking(false);
    EXPECT_EQ(ReceiveExactly(p.server, up.size()), up);

    std::string down(3000, '\0');
    // Steps of 7 run through all 256 byte values, zero included, so a transfer that stops at a NUL
    // or alters high bytes is caught.
    for (std::size_t i = 0; i < down.size(); ++i) down[i] = static_cast<char>(i * 7);
    ASSERT_EQ(p.server.Send(down.data(), down.size()).bytes, down.size());
    EXPECT_TRUE(p.client.Poll(kPollMicros * 10, SelectMode::SelectRead));
    EXPECT_EQ(ReceiveExactly(p.client, down.size()), down);
}

TEST_P(SocketFamilyTest, ConnectToClosedPortFailsAsRefused) {
    // A port that was just free: bind without listening, note it, close.
    std::uint16_t port = 0;
    {
        Socket probe = Socket::CreateTcp(GetParam());
        // Binding reserves a port without accepting on it. Once probe goes out of scope the port
        // is closed, and a connect to it is refused.
        ASSERT_EQ(probe.Bind(LoopbackOf(GetParam()), 0), SocketError::Success);
        port = probe.LocalPort();
    }
    Socket s = Socket::CreateTcp(GetParam());
    ASSERT_EQ(s.SetBlocking(false), SocketError::Success);
    SocketError c = s.Connect(LoopbackOf(GetParam()), port);
    // Loopback can refuse at once, and then Connect carries the error itself and there is nothing
    // left to poll for.
    if (c != SocketError::WouldBlock) {
        EXPECT_EQ(c, SocketError::ConnectionRefused);
        return;
    }
    bool failed = false;
    // At the system level a failed connect also makes the socket writable, so the wait is for the
    // error condition, and the check below requires that SelectWrite stays false.
    for (int i = 0; i < kMaxWaits && !failed; ++i)
        failed = s.Poll(kPollMicros, SelectMode::SelectError);
    ASSERT_TRUE(failed);
    // The failed attempt must never look like a finished connect.
    EXPECT_FALSE(s.Poll(0, SelectMode::SelectWrite));
    SocketError why = SocketError::Success;
    // The polls above must not use up the pending error, because CheckConnect still has to report
    // the reason from it.
    EXPECT_EQ(s.CheckConnect(&why), ConnectStatus::Failed);
    EXPECT_EQ(why, SocketError::ConnectionRefused);
    EXPECT_EQ(base::SocketErrorName(why), "ConnectionRefused");
}

TEST_P(SocketFamilyTest, PeerResetIsReportedAsConnectionReset) {
    Pair p = ConnectPair(GetParam());
    ASSERT_TRUE(p.server.IsValid());
    ASSERT_EQ(p.server.SetLinger(true, 0), SocketError::Success);
    p.server.Close();  // linger 0: the peer resets instead of finishing

    // A reset also wakes a read wait; the error itself comes from the Receive that follows.
    ASSERT_TRUE(p.client.Poll(kPollMicros * 10, SelectMode::SelectRead));
    char buf[64];
    auto r = p.client.Receive(buf, sizeof buf);
    EXPECT_EQ(r.error, SocketError::ConnectionReset);
    EXPECT_EQ(base::SocketErrorName(r.error), "ConnectionReset");
}

TEST_P(SocketFamilyTest, WritingToAClosedPeerFailsWithoutSigpipe) {
    // With the default action a SIGPIPE would end the test process.
    auto* previous = std::signal(SIGPIPE, SIG_DFL);
    Pair p = ConnectPair(GetParam());
    ASSERT_TRUE(p.server.IsValid());
    p.server.Close();  // graceful end

    ASSERT_TRUE(p.client.Poll(kPollMicros * 10, SelectMode::SelectRead));
    char buf[64];
    // A graceful close reads as success with 0 bytes, which is what sets it apart from the reset
    // in the test above.
    auto eof = p.client.Receive(buf, sizeof buf);
    EXPECT_TRUE(eof.Ok());
    EXPECT_EQ(eof.bytes, 0u);

    // The first write draws a reset from the closed peer; writes after that hit the broken
    // pipe, which is where a SIGPIPE would come from.
    const std::string data(512, 'x');
    std::vector<SocketError> errors;
    // Collects three errors instead of stopping at the first, because the kind of error may change
    // after the first one.
    for (int i = 0; i < kMaxWaits && errors.size() < 3; ++i) {
        auto r = p.client.Send(data.data(), data.size());
        if (r.Ok()) {
            p.client.Poll(kPollMicros / 10, SelectMode::SelectRead);
        } else {
            errors.push_back(r.error);
        }
    }
    ASSERT_EQ(errors.size(), 3u);
    // The first failure depends on timing: the pending reset may be reported as ConnectionReset,
    // or the write may already find the pipe broken. After that only Shutdown is left.
    EXPECT_TRUE(errors[0] == SocketError::ConnectionReset || errors[0] == SocketError::Shutdown)
        << base::SocketErrorName(errors[0]);
    EXPECT_EQ(errors.back(), SocketError::Shutdown);
    EXPECT_EQ(base::SocketErrorName(errors.back()), "Shutdown");
    // Signal handlers are process-wide, so the earlier one is put back for the tests that follow.
    std::signal(SIGPIPE, previous);
}

TEST_P(SocketFamilyTest, SendStopsAtWouldBlockAndEveryAcceptedByteArrives) {
    Pair p = ConnectPair(GetParam());
    ASSERT_TRUE(p.server.IsValid());
    // Byte k of the stream is k % 251; each send starts where the accepted bytes ended, so a
    // short send can never hide a lost or repeated byte.
    constexpr std::size_t kChunk = 64 * 1024;
    // The extra 251 bytes leave a full chunk after any start offset: the largest is 250, and 250 +
    // 65536 still fits in 65787.
    std::vector<char> pattern(kChunk + 251);
    for (std::size_t i = 0; i < pattern.size(); ++i) pattern[i] = static_cast<char>(i % 251);

    std::size_t accepted = 0;
    bool blocked = false;
    // The server reads nothing during this loop, so the buffers must fill. The count caps the
    // attempt at 625 MiB if they never do.
    for (int i = 0; i < 10'000 && !blocked; ++i) {
        // Starts at the pattern position of the next stream byte: after 1000 accepted bytes that
        // is 1000 % 251 = 247.
        auto r = p.client.Send(pattern.data() + accepted % 251, kChunk);
        if (r.error == SocketError::WouldBlock) {
            blocked = true;
        } else {
            ASSERT_TRUE(r.Ok()) << base::SocketErrorName(r.error);
            // Counts what the socket took, not kChunk, since a send may accept only part of the
            // data.
            accepted += r.bytes;
        }
    }
    ASSERT_TRUE(blocked) << "the socket buffers never filled";
    ASSERT_GT(accepted, 0u);

    p.server.SetBlocking(false);
    std::string got = ReceiveExactly(p.server, accepted);
    ASSERT_EQ(got.size(), accepted);
    std::size_t mismatches = 0;
    for (std::size_t k = 0; k < got.size(); ++k) {
        // Both sides are char, so values above 127 compare equal whether char is signed or not.
        if (got[k] != static_cast<char>(k % 251)) ++mismatches;
    }
    EXPECT_EQ(mismatches, 0u);
    // Drained, so there is room again.
    EXPECT_TRUE(p.client.Poll(kPollMicros * 10, SelectMode::SelectWrite));
}

INSTANTIATE_TEST_SUITE_P(Families, SocketFamilyTest,
                         ::testing::Values(AddressFamily::InterNetwork,
                                           AddressFamily::InterNetworkV6),
                         [](const auto& info) {
                             // The text becomes the end of each test name, so it must be unique
                             // per value and made of letters and digits.
                             return info.param == AddressFamily::InterNetwork ? "IPv4" : "IPv6";
                         });

// For rows with valid false, family and canonical are placeholders and are not compared.
struct LiteralCase {
    const char* text;
    bool valid;
    AddressFamily family;
    const char* canonical;
};

// Brackets around an IPv6 literal are accepted and dropped from the output. Host names are refused
// without a lookup, as are a trailing space, an empty or unknown scope, and the three-part form
// 1.2.3 that older parsing functions allow.
TEST(IpAddress, ParsesOnlyLiteralAddresses) {
    const LiteralCase cases[] = {
        {"127.0.0.1", true, AddressFamily::InterNetwork, "127.0.0.1"},
        {"10.1.2.3", true, AddressFamily::InterNetwork, "10.1.2.3"},
        {"::1", true, AddressFamily::InterNetworkV6, "::1"},
        {"[::1]", true, AddressFamily::InterNetworkV6, "::1"},
        {"2001:db8::8a2e:370:7334", true, AddressFamily::InterNetworkV6, "2001:db8::8a2e:370:7334"},
        {"::ffff:192.0.2.1", true, AddressFamily::InterNetworkV6, "::ffff:192.0.2.1"},
        {"fe80::1%3", true, AddressFamily::InterNetworkV6, "fe80::1%3"},
        {"localhost", false, AddressFamily::Unspecified, ""},
        {"game.example.com", false, AddressFamily::Unspecified, ""},
        {"256.1.1.1", false, AddressFamily::Unspecified, ""},
        {"1.2.3", false, AddressFamily::Unspecified, ""},
        {"1.2.3.4 ", false, AddressFamily::Unspecified, ""},
        {"::1%", false, AddressFamily::Unspecified, ""},
        {"fe80::1%no-such-interface", false, AddressFamily::Unspecified, ""},
        {"", false, AddressFamily::Unspecified, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        auto a = IpAddress::Parse(c.text);
        ASSERT_EQ(a.has_value(), c.valid);
        if (!c.valid) continue;
        EXPECT_EQ(a->Family(), c.family);
        EXPECT_EQ(a->ToString(), c.canonical);
    }
    // The scope after the percent sign must be kept as a number, since a link-local address is
    // ambiguous without its interface.
    EXPECT_EQ(IpAddress::Parse("fe80::1%3")->ScopeId(), 3u);
    EXPECT_EQ(*IpAddress::Parse("::1"), IpAddress::IPv6Loopback());
    EXPECT_EQ(*IpAddress::Parse("127.0.0.1"), IpAddress::Loopback());
}

TEST(ResolveHost, LiteralComesBackAsItselfAndNamesResolveToLoopback) {
    // A literal yields exactly one address, equal to what Parse makes of the same text, brackets
    // included.
    for (const char* literal : {"127.0.0.1", "::1", "[::1]"}) {
        auto entry = base::ResolveHost(literal);
        EXPECT_EQ(entry.error, SocketError::Success);
        ASSERT_EQ(entry.addressList.size(), 1u) << literal;
        EXPECT_EQ(entry.addressList[0], *IpAddress::Parse(literal));
    }
    // "localhost" comes from the hosts file, never from a name server.
    auto local = base::ResolveHost("localhost");
    ASSERT_EQ(local.error, SocketError::Success);
    ASSERT_FALSE(local.addressList.empty());
    // The hosts file may list one loopback family or both, so either is accepted for each entry.
    for (const auto& a : local.addressList) {
        EXPECT_TRUE(a == IpAddress::Loopback() || a == IpAddress::IPv6Loopback()) << a.ToString();
    }
    // No duplicates even though the resolver may list an address per socket type.
    for (std::size_t i = 0; i < local.addressList.size(); ++i)
        for (std::size_t j = i + 1; j < local.addressList.size(); ++j)
            EXPECT_NE(local.addressList[i], local.addressList[j]);
}

TEST(SocketError, OsCodesMapToTheLoggedNames) {
    struct Case {
        int errnoValue;
        SocketError error;
        const char* name;
    };
    // EAGAIN and EWOULDBLOCK are listed separately because they may be different numbers on some
    // systems. The last row shows that an unknown code becomes the general SocketError instead of
    // passing through as a number.
    const Case cases[] = {
        {ECONNRESET, SocketError::ConnectionReset, "ConnectionReset"},
        {ECONNREFUSED, SocketError::ConnectionRefused, "ConnectionRefused"},
        {EAGAIN, SocketError::WouldBlock, "WouldBlock"},
        {EWOULDBLOCK, SocketError::WouldBlock, "WouldBlock"},
        {EINPROGRESS, SocketError::InProgress, "InProgress"},
        {EPIPE, SocketError::Shutdown, "Shutdown"},
        {ETIMEDOUT, SocketError::TimedOut, "TimedOut"},
        {ECONNABORTED, SocketError::ConnectionAborted, "ConnectionAborted"},
        {ENETUNREACH, SocketError::NetworkUnreachable, "NetworkUnreachable"},
        {EHOSTUNREACH, SocketError::HostUnreachable, "HostUnreachable"},
        {ENOTCONN, SocketError::NotConnected, "NotConnected"},
        {EADDRINUSE, SocketError::AddressAlreadyInUse, "AddressAlreadyInUse"},
        {EMFILE, SocketError::TooManyOpenSockets, "TooManyOpenSockets"},
        {0, SocketError::Success, "Success"},
        {987654, SocketError::SocketError, "SocketError"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(base::SocketErrorFromErrno(c.errnoValue), c.error);
        EXPECT_EQ(base::SocketErrorName(c.error), c.name);
    }
    // The numbers are those of the socket error enumeration the logs and scripts know.
    EXPECT_EQ(static_cast<int>(SocketError::WouldBlock), 10035);
    EXPECT_EQ(static_cast<int>(SocketError::ConnectionReset), 10054);
    EXPECT_EQ(static_cast<int>(SocketError::ConnectionRefused), 10061);
    // A value outside the enumeration still gets a printable name, so logging it yields text.
    EXPECT_EQ(base::SocketErrorName(static_cast<SocketError>(12345)), "SocketError");

    // Lookup failures use the EAI codes of getaddrinfo, a number range separate from errno, so
    // they need their own mapping.
    EXPECT_EQ(base::SocketErrorFromGai(EAI_NONAME), SocketError::HostNotFound);
    EXPECT_EQ(base::SocketErrorFromGai(EAI_AGAIN), SocketError::TryAgain);
    EXPECT_EQ(base::SocketErrorFromGai(EAI_FAIL), SocketError::NoRecovery);
}

TEST(Socket, InvalidOrMismatchedSocketsFailByValue) {
    // A default socket owns no handle: transfers and Connect return NotSocket, while Poll, which
    // has no error result, just says false.
    Socket none;
    EXPECT_FALSE(none.IsValid());
    EXPECT_FALSE(none.Poll(0, SelectMode::SelectRead));
    EXPECT_EQ(none.Send("x", 1).error, SocketError::NotSocket);
    EXPECT_EQ(none.Receive(nullptr, 0).error, SocketError::NotSocket);
    EXPECT_EQ(none.Connect(IpAddress::Loopback(), 1), SocketError::NotSocket);
    EXPECT_EQ(none.LocalPort(), 0);
    none.Close();  // harmless

    Socket v4 = Socket::CreateTcp(AddressFamily::InterNetwork);
    ASSERT_TRUE(v4.IsValid());
    // An IPv4 socket given an IPv6 address must report the mismatch as a value.
    EXPECT_EQ(v4.Connect(IpAddress::IPv6Loopback(), 1), SocketError::AddressFamilyNotSupported);

    // The handle passes to the new object and the source becomes invalid, so just one of them owns
    // it.
    Socket moved = std::move(v4);
    EXPECT_TRUE(moved.IsValid());
    EXPECT_FALSE(v4.IsValid());  // NOLINT(bugprone-use-after-move): moved-from state is defined
}

TEST(Socket, NonBlockingAcceptWithNobodyWaitingWouldBlock) {
    Socket listener = Socket::ListenTcp(IpAddress::Loopback());
    ASSERT_TRUE(listener.IsValid());
    // Without this, Accept would wait for a client that never comes.
    ASSERT_EQ(listener.SetBlocking(false), SocketError::Success);
    SocketError err = SocketError::Success;
    // Failure shows in two ways, an invalid socket and the reason in err; WouldBlock here means
    // nobody is waiting, not that the listener broke.
    Socket none = listener.Accept(&err);
    EXPECT_FALSE(none.IsValid());
    EXPECT_EQ(err, SocketError::WouldBlock);
    EXPECT_FALSE(listener.Poll(0, SelectMode::SelectRead));
}

}  // namespace
