// The network manager in a running frame loop: connection events, messages dispatched as
// integer events with their bodies (to shell handlers and to "EVTM.dispatch" as Lua strings),
// request numbers, and the failure paths.

#include "net/network_manager.h"

#include <gtest/gtest.h>

#include "bridge/lua_state.h"
#include "core/event_def.h"
#include "engine/engine_test_util.h"
#include "net/network_manager_lua.h"
#include "net_env.h"
#include "net_test_util.h"

namespace {

using namespace nettest;
using shell::EventDef;
using testsupport::PrintTo;

// Gives each test a world with its managers and a peer that already listens. A test connects with
// ConnectToPeer, has the peer send, waits with ClientHasData and then ticks, so it decides which
// tick sees the bytes.
class NetworkManagerTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // Listening starts before any connection, so the success event is recorded too. Tests that
        // care about later events clear env.seen after connecting.
        env.Listen({EventDef::SYS_TCP_CONNECT_FINISH, EventDef::SYS_TCP_DISCONNECTED});
        env.Frames();  // the managers' first frame
    }

    // Connects to the peer through frames (each frame's tick with the virtual delta time).
    void ConnectToPeer() {
        env.network->Connect("127.0.0.1", peer.Port());
        ASSERT_TRUE(WaitFor([&] {
            env.Frames();
            return env.network->IsConnected();
        }));
        // The system completes a loopback connection while it waits in the listener's queue, so
        // the client can be connected before the peer accepts it.
        ASSERT_TRUE(peer.Accept());
    }

    // Waits until bytes from the peer are ready on the client socket, without taking them.
    bool ClientHasData() {
        return WaitFor([&] {
            // The channel may have no socket, so the pointer is checked before it is polled. A
            // zero wait makes this a look without blocking.
            auto* s = env.network->Channel()->SocketForTesting();
            return s && s->Poll(0, base::SelectMode::SelectRead);
        });
    }

    NetEnv env;
    LoopbackPeer peer;
};

TEST_F(NetworkManagerTest, AConnectionRaisesConnectSuccessOnce) {
    ConnectToPeer();
    env.Frames(5);
    EXPECT_EQ(env.Keys(), std::vector<std::string>{"sys_tcp_connect_success"});
}

TEST_F(NetworkManagerTest, AFailedAttemptRaisesDisconnectedOnceAndNeverSuccess) {
    env.network->Connect("127.0.0.1", ClosedPort());
    env.Frames(24);  // 24 x 0.125 s = 3.0 s: not yet past the limit
    EXPECT_TRUE(env.seen.empty());
    // The 25th frame brings the total to 3.125 s and passes the limit. The remaining frames would
    // show a repeated event.
    env.Frames(10);
    EXPECT_EQ(env.Keys(), std::vector<std::string>{"sys_tcp_disconnected"});
    // Stopped: a new attempt may start at once.
    env.network->Connect("127.0.0.1", peer.Port());
    EXPECT_EQ(env.network->Channel()->State(), shell::TcpChannel::ConnectionState::CONNECTING);
}

TEST_F(NetworkManagerTest, ThreeFramesInOneReadAreDispatchedInOrderWithinOnePump) {
    ConnectToPeer();
    for (int id : {1001, 1002}) env.ListenId(id);
    // Removes the success event left by connecting, so the list holds messages alone.
    env.seen.clear();
    peer.Send(
        Concat({MsgFrame(1001, {0xAA, 0xBB}), MsgFrame(1002, {}), MsgFrame(1001, B("three"))}));
    ASSERT_TRUE(ClientHasData());
    // One direct tick, not a loop of frames, shows that a single pump delivers all that was read.
    // Id 1001 appears twice, so the order checked is that of arrival, not of ids.
    env.network->Tick();
    ASSERT_EQ(env.Keys(), (std::vector<std::string>{"#1001", "#1002", "#1001"}));
    EXPECT_EQ(*env.seen[0].param.Get<base::Bytes>(), (base::Bytes{0xAA, 0xBB}));
    // An empty body still arrives as a byte array of length zero, not as a missing parameter.
    EXPECT_EQ(*env.seen[1].param.Get<base::Bytes>(), base::Bytes{});
    EXPECT_EQ(*env.seen[2].param.Get<base::Bytes>(), B("three"));
}

TEST_F(NetworkManagerTest, BodiesReachTheScriptDispatcherAsLuaStrings) {
    bridge::LuaState lua;
    lua.DoString(R"(
        got = {}
        EVTM = { dispatch = function(key, body) got[#got + 1] = { key = key, body = body } end }
    )");
    env.events->SetLuaState(&lua);
    ConnectToPeer();
    // Empties the record again so that what connecting dispatched does not count towards the
    // single entry expected below.
    lua.DoString("got = {}");
    const Bytes body = {0x00, 0xFF, 0x10, 0x00};
    peer.Send(MsgFrame(77, body));
    ASSERT_TRUE(ClientHasData());
    env.network->Tick();
    EXPECT_EQ(lua.DoString<int>("return #got"), 1);
    EXPECT_EQ(lua.DoString<int>("return got[1].key"), 77);
    EXPECT_EQ(lua.DoString<std::string>("return type(got[1].body)"), "string");
    // The explicit length of 4 is needed because the body starts with a zero byte, where a plain C
    // string would end.
    EXPECT_EQ(lua.DoString<std::string>("return got[1].body"), std::string("\0\xFF\x10\0", 4));
    // The Lua state is local to this test and is destroyed before the fixture's managers, so the
    // event manager must let go of it first.
    env.events->SetLuaState(nullptr);
}

TEST_F(NetworkManagerTest, APayloadShorterThanAnIdIsDroppedWithAnErrorAndTheRestArrive) {
    ConnectToPeer();
    env.ListenId(5);
    env.seen.clear();
    enginetest::LogCapture log;
    // The first frame is well formed but its three bytes cannot hold an id. Its length still tells
    // where the next frame starts, so one message is lost and the connection goes on.
    peer.Send(Concat({RawFrame({1, 2, 3}), MsgFrame(5, B("after"))}));
    ASSERT_TRUE(ClientHasData());
    env.network->Tick();
    ASSERT_EQ(env.Keys(), std::vector<std::string>{"#5"});
    EXPECT_EQ(log.Errors().size(), 1u);
    EXPECT_TRUE(env.network->IsConnected());
}

TEST_F(NetworkManagerTest, RequestsAreNumberedAcrossTheProcessAndLookLikeNoticesOnTheWire) {
    ConnectToPeer();
    // NextTid reads the counter without advancing it, so the first request gets this very number.
    const int first = shell::NetworkManager::NextTid();
    auto r1 = env.network->SendRequestMsg(10, B("a"));
    // A notice takes no number: the request after it is first + 1. On the wire the two look the
    // same.
    env.network->SendMessageNotice(10, B("a"));
    auto r2 = env.network->SendRequestMsg(99, {}, 2.0f);
    auto r3 = env.network->SendRequestMsg(10, B("c"));
    EXPECT_EQ(r1->RequestID(), first);
    EXPECT_EQ(r2->RequestID(), first + 1);
    EXPECT_EQ(r3->RequestID(), first + 2);
    EXPECT_FLOAT_EQ(r1->Timeout(), -1.0f);
    EXPECT_FLOAT_EQ(r2->Timeout(), 2.0f);
    EXPECT_TRUE(r1->KeepWaiting());
    env.Frames();
    const Bytes expected = Concat(
        {MsgFrame(10, B("a")), MsgFrame(10, B("a")), MsgFrame(99, {}), MsgFrame(10, B("c"))});
    EXPECT_EQ(peer.Read(expected.size()), expected);
}

TEST_F(NetworkManagerTest, SendingWhileStoppedRaisesAndQueuesNothing) {
    const int before = shell::NetworkManager::NextTid();
    EXPECT_THROW(env.network->SendMessageNotice(1, B("x")), std::logic_error);
    EXPECT_THROW(env.network->SendRequestMsg(1, B("x")), std::logic_error);
    // The refused request has already used up a number, while the refused notice has not, hence an
    // increase of exactly one.
    EXPECT_EQ(shell::NetworkManager::NextTid(), before + 1);
    ConnectToPeer();
    env.Frames(2);
    // Connecting afterwards shows that neither refused message was kept for later.
    EXPECT_TRUE(peer.Read(1, std::chrono::milliseconds(30)).empty());
}

TEST_F(NetworkManagerTest, AHandlerThatSendsOnlyQueuesForTheNextFrame) {
    ConnectToPeer();
    env.events->RegisterEvent(
        3, [this](const shell::ScriptValue&) { env.network->SendMessageNotice(4, B("reply")); });
    peer.Send(MsgFrame(3, {}));
    ASSERT_TRUE(ClientHasData());
    env.network->Tick();
    // The reply is still in the queue when the tick returns, so a handler may send while messages
    // are being dispatched. The next frame writes it.
    EXPECT_EQ(env.network->Channel()->StreamCoDec()->QueuedSendCount(), 1u);
    env.Frames();
    // Thirteen bytes are 4 of length, 4 of id and 5 of "reply".
    EXPECT_EQ(peer.Read(13), MsgFrame(4, B("reply")));
}

// How the server ends the connection: a reset, or a clean close (the end of the stream).
struct ServerEndCase {
    const char* name;
    // A plain function pointer is enough, since the lambdas in the table capture nothing.
    void (*end)(LoopbackPeer&);
};

class NetworkManagerEndTest : public NetworkManagerTest,
                              public ::testing::WithParamInterface<ServerEndCase> {};

TEST_P(NetworkManagerEndTest, TheServerEndingTheConnectionAndOnDisconnectedRaiseDisconnected) {
    ConnectToPeer();
    env.seen.clear();
    GetParam().end(peer);
    ASSERT_TRUE(WaitFor([&] {
        env.Frames();
        return !env.network->IsConnected();
    }));
    // More frames after the end must not raise the event a second time.
    env.Frames(5);
    EXPECT_EQ(env.Keys(), std::vector<std::string>{"sys_tcp_disconnected"});
    // Calling the handler directly raises the event again, although the connection is already
    // gone: it does not filter repeats.
    env.network->onDisconnected();
    EXPECT_EQ(env.Keys(),
              (std::vector<std::string>{"sys_tcp_disconnected", "sys_tcp_disconnected"}));
}

INSTANTIATE_TEST_SUITE_P(
    Ends, NetworkManagerEndTest,
    ::testing::Values(ServerEndCase{"Reset", [](LoopbackPeer& p) { p.Reset(); }},
                      ServerEndCase{"CleanClose", [](LoopbackPeer& p) { p.Conn().Close(); }}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(NetworkManagerTest, DestroyingTheManagerClosesTheConnection) {
    ConnectToPeer();
    shell::AppFacade::Instance().RemoveManager(shell::ManagerName::Network);
    env.Frames();  // the destroy takes effect at the end of the frame
    EXPECT_TRUE(WaitFor([&] {
        std::uint8_t b;
        // A successful receive of zero bytes marks the end of the stream, so this waits for the
        // client's side to close.
        auto r = peer.Conn().Receive(&b, 1);
        return r.Ok() && r.bytes == 0;
    }));
}

TEST_F(NetworkManagerTest, ScriptsDriveTheManagerThroughTheBinding) {
    bridge::LuaState lua;
    shell::RegisterNetworkManagerLua(lua);
    lua.Set("nm", env.network);
    lua.Set("port", static_cast<int>(peer.Port()));
    lua.DoString("nm:Connect('127.0.0.1', port)");
    ASSERT_TRUE(WaitFor([&] {
        env.Frames();
        // IsConnected is read as a property in scripts, without a call.
        return lua.DoString<bool>("return nm.IsConnected");
    }));
    ASSERT_TRUE(peer.Accept());
    // Lua escapes are decimal: \170\187 are the bytes 0xAA 0xBB expected on the wire below. The
    // last record is made by the script itself and has no message behind it.
    lua.DoString(R"(
        req = nm:SendRequestMsg(1001, "\170\187")
        nm:SendMessageNotice(1002, "")
        own = RequestMsg.new(5, 0)
    )");
    EXPECT_TRUE(lua.DoString<bool>("return req:KeepWaiting()"));
    EXPECT_FLOAT_EQ(lua.DoString<float>("return req.Timeout"), -1.0f);
    // Setting a message is what ends the wait, and the script does it here by hand.
    lua.DoString("req:SetMessage('ok')");
    EXPECT_FALSE(lua.DoString<bool>("return req:KeepWaiting()"));
    EXPECT_EQ(lua.DoString<std::string>("return req.Current"), "ok");
    EXPECT_TRUE(lua.DoString<bool>("return own.Current == nil and own.RequestID == 5"));
    env.Frames();
    const Bytes expected = Concat({MsgFrame(1001, {0xAA, 0xBB}), MsgFrame(1002, {})});
    EXPECT_EQ(peer.Read(expected.size()), expected);
    // Ids outside the 32-bit range and non-string bodies are argument errors.
    EXPECT_FALSE(lua.DoString<bool>("return pcall(nm.SendMessageNotice, nm, 2^40, '')"));
    EXPECT_FALSE(lua.DoString<bool>("return pcall(nm.SendMessageNotice, nm, 1, {})"));
}

TEST(EnigmaLuaTest, ScriptsEncipherAndDecipherStrings) {
    bridge::LuaState lua;
    shell::RegisterNetworkManagerLua(lua);
    // Each object keeps its own position, so deciphering needs a second one that starts at the
    // same value. Eleven characters move the position from 5 to 16.
    lua.DoString(R"(
        local e, d = Enigma.new(5), Enigma.new(5)
        local c = e:Encrypt("hello world")
        ok = c ~= "hello world" and #c == 11 and d:Decrypt(c) == "hello world" and e.position == 16
    )");
    EXPECT_TRUE(lua.DoString<bool>("return ok"));
}

}  // namespace
