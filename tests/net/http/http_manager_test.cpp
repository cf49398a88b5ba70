// The HTTP manager and its gateway requests against the development server: event orders
// for foreground and background requests, one request on the wire at a time, retries,
// failures and time-outs, the test-mode trace split and logging, and answers of every kind.

#include "net/http/http_manager.h"

#include <gtest/gtest.h>

#include "base/json.h"
#include "bridge/lua_state.h"
#include "core/event_def.h"
#include "engine/engine_test_util.h"
#include "net/http/command_envelope.h"
#include "net/http/http_manager_lua.h"
#include "net/http/response_vo.h"
#include "net/net_env.h"
#include "net/net_test_util.h"
#include "support/test_support.h"

namespace {

using namespace nettest;
using shell::EventDef;
using shell::PhpLoader;

// The server's own record of the gateway requests it got, in order of arrival. Control calls are
// not in it, so a test can change the server's behaviour midway without shifting the indexes it
// checks.
base::Json ReceivedRequests(const DevServer& server) {
    return base::Json::parse(HttpGet(server.Control() + "/requests"));
}

// Builds the text by hand so that tests can compare the received body byte for byte. `argsJson` is
// pasted in raw and must be valid JSON itself; `sessionid` lands between quotes unescaped, so it
// must not hold quotes or backslashes.
std::string Envelope(const std::string& cls, const std::string& method,
                     const std::string& argsJson = "{}", const std::string& sessionid = "") {
    return R"({"tUri":"Command.sendCommand","args":{"resversion":1,"version":190,"client":1,"userid":"7","sessionid":")" +
           sessionid + R"(","commands":[{"cid":1,"class":")" + cls + R"(","method":")" + method +
           R"(","args":)" + argsJson + "}]}}";
}

class HttpManagerTest : public ::testing::Test {
  protected:
    explicit HttpManagerTest(std::vector<std::string> serverArgs = {})
        : server(std::move(serverArgs)) {}

    // The test mode is a static switch shared by all managers, so each test sets it anew. The
    // lower-case EventDef keys and the upper-case names are different events, raised at different
    // moments, and both are listened to so that the tests can check how they interleave.
    void SetUp() override {
        shell::HttpManager::SetTestMode(true);
        env.Listen({EventDef::EVENT_START_PHP_REQ, EventDef::EVENT_END_PHP_REQ,
                    EventDef::EVENT_TIMEOUT_PHP_REQ, EventDef::EVENT_ERROR_PHP_REQ,
                    EventDef::EVENT_BACKGROUND_REQUEST_TIMEOUT, "EVENT_START_PHP_REQ",
                    "EVENT_END_PHP_REQ"});
    }
    // One test turns the mode off partway; putting it back here also works when an ASSERT ends
    // that test early.
    void TearDown() override { shell::HttpManager::SetTestMode(true); }

    // Runs frames until the condition holds (each frame polls the HTTP client).
    bool FramesUntil(const std::function<bool()>& done) {
        // A frame runs before each check, so a condition with side effects samples the state once
        // after every pass.
        return WaitFor([&] {
            env.Frames();
            return done();
        });
    }
    // Fits successful requests and background failures. A foreground failure leaves isDone()
    // false, so tests of those wait for the closing EVENT_END_PHP_REQ instead.
    bool Done(const std::shared_ptr<PhpLoader>& l) {
        return FramesUntil([&] { return l->isDone(); });
    }

    // Declared before `env` because members are destroyed in reverse order: the HTTP side goes
    // down while the server is still there to talk to.
    DevServer server;
    NetEnv env;
};

TEST_F(HttpManagerTest, AForegroundRequestRaisesItsEventsInOrderAndHandsOverTheAnswer) {
    // NextPid() only reads the counter and does not advance it; Post() takes the number, which is
    // why the same call gives one more afterwards.
    const int pid0 = PhpLoader::NextPid();
    auto loader =
        env.http->Post(server.Gateway(), shell::CommandEnvelope::ServerListRequest(1, 190, 1));
    EXPECT_EQ(loader->pid(), pid0);
    EXPECT_EQ(PhpLoader::NextPid(), pid0 + 1);
    // No frame has run yet, so this event comes from inside Post() itself. The upper-case one
    // follows only once frames are running.
    EXPECT_EQ(env.Keys(), std::vector<std::string>{"event_start_php_req"});
    EXPECT_EQ(*env.seen[0].param.Get<std::int64_t>(), loader->pid());
    ASSERT_TRUE(Done(loader));
    // Each lower-case event comes before its upper-case partner. The lower-case ones carry the
    // pid, while the upper-case start carries nothing.
    EXPECT_EQ(env.Keys(), (std::vector<std::string>{"event_start_php_req", "EVENT_START_PHP_REQ",
                                                    "event_end_php_req", "EVENT_END_PHP_REQ"}));
    EXPECT_EQ(*env.seen[2].param.Get<std::int64_t>(), loader->pid());
    EXPECT_TRUE(env.seen[1].param.IsNone());
    EXPECT_FALSE(loader->KeepWaiting());
    EXPECT_EQ(loader->error, "");
    ASSERT_TRUE(loader->Current().has_value());
    // The answer is unescaped as a whole, so the server's escaped gateway URL arrives plain.
    shell::ResponseVO vo = shell::ResponseVO::Parse(*loader->Current(), 5);
    EXPECT_EQ(vo.GetErrorCode(), 0);
    EXPECT_EQ(vo.GetContent()["servers"]["1"]["host"], server.GameGateway());
    EXPECT_EQ(loader->command, "ServerService.loadServerList");
}

TEST_F(HttpManagerTest, TwoRequestsPostedTogetherAreSentOneAfterTheOther) {
    // The delay keeps the first request on the wire for several frames, so that an overlap would
    // have a chance to show.
    HttpGet(server.Control() + "?delay_ms=50");
    auto a = env.http->Post(server.Gateway(), Envelope("A", "first"));
    auto b = env.http->Post(server.Gateway(), Envelope("B", "second"), true);
    // Both flags collect over all frames, since a breach could last for a single frame and be gone
    // by the end. `bBeforeA` also counts a `b` that has already finished, in case it came and went
    // between two samples.
    bool overlapped = false, bBeforeA = false;
    ASSERT_TRUE(FramesUntil([&] {
        overlapped |= a->IsLoading() && b->IsLoading();
        bBeforeA |= (b->IsLoading() || b->isDone()) && !a->isDone();
        return b->isDone();
    }));
    EXPECT_FALSE(overlapped);
    EXPECT_FALSE(bBeforeA);
    base::Json received = ReceivedRequests(server);
    // An ASSERT, because the next lines index into the array.
    ASSERT_EQ(received.size(), 2u);
    EXPECT_NE(received[0]["body"].get<std::string>().find("\"first\""), std::string::npos);
    EXPECT_NE(received[1]["body"].get<std::string>().find("\"second\""), std::string::npos);
}

TEST_F(HttpManagerTest, SendQueuedNowSendsTheOldestOnlyWhenNothingIsOnTheWire) {
    // Before the request routine has run (the manager's first frame) nothing is sent.
    auto early = env.http->Post(server.Gateway(), Envelope("A", "early"));
    // A call at this point is harmless: the request stays queued and the routine sends it on a
    // later frame.
    env.http->SendQueuedNow();
    EXPECT_FALSE(early->IsLoading());
    ASSERT_TRUE(Done(early));

    // Long enough that a busy machine does not finish the first request between two lines.
    HttpGet(server.Control() + "?delay_ms=1000");
    auto a = env.http->Post(server.Gateway(), Envelope("A", "first"));
    auto b = env.http->Post(server.Gateway(), Envelope("B", "second"));
    env.http->SendQueuedNow();
    EXPECT_TRUE(a->IsLoading()) << "sent at once, not on the routine's next frame";
    // `a` has left the queue for the wire, so only `b` is counted.
    EXPECT_EQ(env.http->QueuedCount(), 1u);
    env.http->SendQueuedNow();
    EXPECT_FALSE(b->IsLoading()) << "one request on the wire at a time";
    // The routine did not start `a` itself, so on this frame it must notice that loader and wait
    // for it; otherwise it would take `b` from the queue and put two requests on the wire.
    env.Frames();
    EXPECT_FALSE(b->IsLoading()) << "the routine waits on the loader sent early";
    ASSERT_TRUE(Done(b));
    EXPECT_TRUE(a->isDone());
    const base::Json received = ReceivedRequests(server);
    // Index 0 is the "early" request, so the two of interest are at 1 and 2.
    ASSERT_EQ(received.size(), 3u);
    EXPECT_NE(received[1]["body"].get<std::string>().find("\"first\""), std::string::npos);
    EXPECT_NE(received[2]["body"].get<std::string>().find("\"second\""), std::string::npos);
}

TEST_F(HttpManagerTest, AForegroundTimeOutBlocksTheQueueUntilARetrySucceeds) {
    // The server holds its answer for 5000 ms while the request allows 200 ms, so the time-out is
    // certain to come first.
    HttpGet(server.Control() + "?hold_ms=5000");
    auto loader = env.http->Post(server.Gateway(), Envelope("A", "slow"), false, 200);
    auto behind = env.http->Post(server.Gateway(), Envelope("B", "behind"), true);
    // The upper-case end event is the last of a failed attempt, so once it is seen the whole
    // sequence can be compared.
    ASSERT_TRUE(FramesUntil(
        [&] { return !env.seen.empty() && env.seen.back().key == "EVENT_END_PHP_REQ"; }));
    EXPECT_EQ(env.Keys(), (std::vector<std::string>{"event_start_php_req", "EVENT_START_PHP_REQ",
                                                    "event_end_php_req", "event_timeout_php_req",
                                                    "EVENT_END_PHP_REQ"}));
    EXPECT_EQ(loader->error, PhpLoader::TimeoutError);
    // Staying not done is what keeps the queue blocked: the failed loader remains the current one
    // until a retry gets an answer.
    EXPECT_FALSE(loader->isDone());
    EXPECT_EQ(loader->Current(), std::nullopt);
    // Unlike the start and end events, which carry the pid, the time-out event hands over the
    // loader itself, so a listener can call Load() on it.
    EXPECT_EQ(*env.seen[3].param.GetObject<std::shared_ptr<PhpLoader>>(), loader);
    // The queue waits on the failed request: the one behind it is not sent.
    env.Frames(30);
    EXPECT_FALSE(behind->IsLoading() || behind->isDone());

    HttpGet(server.Control() + "?hold_ms=0");
    // Load() sends the same request again on the same loader. The hold has to be lifted first, or
    // the retry would time out as well.
    loader->Load();
    ASSERT_TRUE(Done(loader));
    ASSERT_TRUE(Done(behind));
    int start = 0, end = 0, timeout = 0;
    // Only the lower-case keys are counted. The retry raises no second start but does raise its
    // own end, giving 1 start and 2 ends; `behind` is a background request and adds to neither.
    for (const auto& s : env.seen) {
        start += s.key == "event_start_php_req";
        end += s.key == "event_end_php_req";
        timeout += s.key == "event_timeout_php_req";
    }
    EXPECT_EQ(start, 1);
    EXPECT_EQ(end, 2);
    EXPECT_EQ(timeout, 1);
    EXPECT_TRUE(loader->Current().has_value());
    EXPECT_EQ(loader->pid() + 1, behind->pid());  // the pid stays across retries
}

// Nothing listens on the port, so the connection is refused at once. The session id is a marker
// that must not turn up in any log line.
TEST_F(HttpManagerTest, AFailureReportsTheSocketErrorCodeAndTheFourValues) {
    enginetest::LogCapture log;
    const std::string url =
        "http://127.0.0.1:" + std::to_string(ClosedPort()) + "/gateway/json.php";
    auto loader = env.http->Post(url, Envelope("A", "refused", "{}", "TOPSECRET"));
    ASSERT_TRUE(FramesUntil(
        [&] { return !env.seen.empty() && env.seen.back().key == "EVENT_END_PHP_REQ"; }));
    EXPECT_EQ(env.Keys(), (std::vector<std::string>{"event_start_php_req", "EVENT_START_PHP_REQ",
                                                    "event_end_php_req", "event_error_php_req",
                                                    "EVENT_END_PHP_REQ"}));
    EXPECT_FALSE(loader->isDone());
    EXPECT_FALSE(loader->error.empty());
    // The error event carries a list in a fixed order: the loader, the request, an empty place
    // since no response arrived, and the error code.
    const auto* list = env.seen[3].param.GetList();
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->size(), 4u);
    EXPECT_EQ(*(*list)[0].GetObject<std::shared_ptr<PhpLoader>>(), loader);
    const auto* request = (*list)[1].GetObject<std::shared_ptr<const base::HttpRequest>>();
    ASSERT_NE(request, nullptr);
    EXPECT_EQ((*request)->url, url);
    EXPECT_TRUE((*list)[2].IsNone());
    EXPECT_EQ(*(*list)[3].Get<std::int64_t>(),
              static_cast<int>(base::SocketError::ConnectionRefused));
    auto errors = log.Messages(engine::LogType::Error);
    ASSERT_EQ(errors.size(), 1u);
    // rfind with position 0 finds a match only at the very start, so comparing with 0 tests the
    // prefix. The request text after it is left open.
    EXPECT_EQ(
        errors[0].rfind(
            "[HTTP Error] responseCode = 999 errorinfo = " + loader->error + ", request = ", 0),
        0u)
        << errors[0];
    // Looks at lines of every level, as the failure is logged both as an error and as a state
    // line.
    for (const auto& l : log.Lines())
        EXPECT_EQ(l.message.find("TOPSECRET"), std::string::npos) << l.message;
    bool stateLogged = false;
    for (const auto& m : log.Messages(engine::LogType::Log))
        stateLogged |= m == "[Response State]: Error";
    EXPECT_TRUE(stateLogged);
}

// A background failure marks the loader done, which lets the queue move on. Callers therefore
// cannot take isDone() as success and have to look at `error` or at an empty Current().
TEST_F(HttpManagerTest, BackgroundRequestsRaiseOnlyTheirFailureAndNeverHoldTheQueue) {
    const std::string refused =
        "http://127.0.0.1:" + std::to_string(ClosedPort()) + "/gateway/json.php";
    auto failing = env.http->Post(refused, Envelope("A", "bg"), true);
    auto ok = env.http->Post(server.Gateway(), Envelope("B", "bg"), true);
    // Requests are handled in posting order, so once `ok` is done the failing one before it has
    // ended too.
    ASSERT_TRUE(Done(ok));
    EXPECT_TRUE(failing->isDone());
    EXPECT_EQ(failing->Current(), std::nullopt);
    EXPECT_FALSE(failing->error.empty());
    EXPECT_TRUE(ok->Current().has_value());
    // One event for two requests: the failure raises it, and the successful one raises nothing at
    // all.
    ASSERT_EQ(env.Keys(), std::vector<std::string>{"event_background_request_timeout"});
    EXPECT_EQ(*env.seen[0].param.GetObject<std::shared_ptr<PhpLoader>>(), failing);
}

TEST_F(HttpManagerTest, TheBodyIsSentAsUtf8WithItsByteCountAndAnEmptyBodyWithoutHeaders) {
    // The text value has 6 characters but 9 bytes, as the accented letter takes 2 and the Chinese
    // one 3. A length counted in characters would be too small and cut the body short.
    const std::string body = Envelope("Chat", "say", "{\"text\":\"caf\xC3\xA9 \xE4\xB8\xAD\"}");
    auto a = env.http->Post(server.Gateway(), body, true);
    auto b = env.http->Post(server.Gateway(), "", true);
    ASSERT_TRUE(Done(b));
    base::Json received = ReceivedRequests(server);
    ASSERT_EQ(received.size(), 2u);
    EXPECT_EQ(received[0]["body"], body);
    EXPECT_EQ(received[0]["contentLength"], std::to_string(body.size()));
    EXPECT_EQ(received[0]["contentType"], "application/json; charset=utf-8");
    EXPECT_EQ(received[1]["body"], "");
    // With an empty body no Content-Type is sent, which the server records as an empty string.
    EXPECT_EQ(received[1]["contentType"], "");
}

// "a%20b+c%2B" becomes "a b c+": the escape and the plus sign both turn into spaces, and the plus
// that comes out of %2B is not decoded a second time.
TEST_F(HttpManagerTest, AnAnswerIsUrlUnescapedAsAWhole) {
    auto loader =
        env.http->Post(server.Gateway(), Envelope("Echo", "it", R"({"text":"a%20b+c%2B"})"), true);
    ASSERT_TRUE(Done(loader));
    EXPECT_NE(loader->Current()->find("\"text\":\"a b c+\""), std::string::npos)
        << *loader->Current();
}

// The separator is **##**. The first piece is the body, the second the trace, and whatever follows
// a further separator is dropped.
TEST_F(HttpManagerTest, InTheTestModeTheTraceIsSplitOffAndOutsideItTheTextIsSentAsGiven) {
    const std::string body = Envelope("UserService", "login");
    auto traced = env.http->Post(server.Gateway(),
                                 body + "**##**stack traceback:\n\tMain.lua:3**##**dropped", true);
    // These fields are filled by the time Post() returns; no frame has run yet.
    EXPECT_EQ(traced->requestVO->data, body);
    EXPECT_EQ(traced->luaTraceback, "stack traceback:\n\tMain.lua:3");
    EXPECT_EQ(traced->command, "UserService.login");
    auto plain = env.http->Post(server.Gateway(), R"({"not":"an envelope"})", true);
    EXPECT_EQ(plain->command, "");
    // The two earlier requests are still queued here. Their text was split when they were posted,
    // so the first still goes out without its trace although the mode is now off.
    shell::HttpManager::SetTestMode(false);
    auto asGiven = env.http->Post(server.Gateway(), body + "**##**trace", true);
    EXPECT_EQ(asGiven->requestVO->data, body + "**##**trace");
    EXPECT_EQ(asGiven->luaTraceback, "");
    // Outside the test mode no command name is worked out either, even though the text begins with
    // a proper envelope.
    EXPECT_EQ(asGiven->command, "");
    ASSERT_TRUE(Done(asGiven));
    base::Json received = ReceivedRequests(server);
    ASSERT_EQ(received.size(), 3u);
    EXPECT_EQ(received[0]["body"], body);
    EXPECT_EQ(received[2]["body"], body + "**##**trace");
}

TEST_F(HttpManagerTest, TestModeLogLinesKeepTheirFormWithSecretsMasked) {
    enginetest::LogCapture log;
    const std::string body =
        Envelope("UserService", "login", R"({"password":"hunter2"})", "SESSION-XYZ");
    auto loader = env.http->Post(server.Gateway(), body + "**##**trace here");
    ASSERT_TRUE(Done(loader));
    auto infos = log.Messages(engine::LogType::Log);
    std::string request, response;
    // The log holds other lines too, so the two of interest are picked by their prefix; one that
    // never came stays empty and fails the checks below.
    for (const auto& m : infos) {
        if (m.rfind("[Request](url:", 0) == 0) request = m;
        if (m.rfind("[Response](url:", 0) == 0) response = m;
    }
    const std::string masked = R"("sessionid":"***")";
    EXPECT_EQ(request.rfind("[Request](url:" + server.Gateway() + ") UserService.login {", 0), 0u)
        << request;
    EXPECT_NE(request.find(masked), std::string::npos) << request;
    EXPECT_NE(request.find(R"("password":"***")"), std::string::npos);
    // The trace is logged on a new line right after the closing brace of the body.
    EXPECT_NE(request.find("}\ntrace here"), std::string::npos) << request;
    EXPECT_EQ(response.rfind("[Response](url:" + server.Gateway() + ") UserService.login {", 0), 0u)
        << response;
    for (const auto& l : log.Lines()) {
        EXPECT_EQ(l.message.find("SESSION-XYZ"), std::string::npos) << l.message;
        EXPECT_EQ(l.message.find("hunter2"), std::string::npos) << l.message;
    }
    // The request itself went out untouched.
    EXPECT_EQ(ReceivedRequests(server)[0]["body"], body);
}

// A 500 raises the same four events as a success and no error event, because an answer did arrive.
// Only transport failures count as errors; the body is handed over for the caller to judge.
TEST_F(HttpManagerTest, AnHttpErrorStatusIsAFinishedAnswer) {
    HttpGet(server.Control() + "?http_status=500");
    auto loader = env.http->Post(server.Gateway(), Envelope("A", "b"));
    ASSERT_TRUE(Done(loader));
    EXPECT_EQ(env.Keys(), (std::vector<std::string>{"event_start_php_req", "EVENT_START_PHP_REQ",
                                                    "event_end_php_req", "EVENT_END_PHP_REQ"}));
    ASSERT_TRUE(loader->Current().has_value());
    EXPECT_EQ(shell::ResponseVO::Parse(*loader->Current(), 0).GetErrorCode(), 0);
}

// Three degrees of damage: "garbage" does not parse, "wrongshape" parses but throws a
// ResponseError when its message is read, and "badutf8" parses because the bad bytes were replaced
// with U+FFFD beforehand.
TEST_F(HttpManagerTest, AnswersThatAreNotProperJsonReachTheCallerAsHandleableErrors) {
    struct Case {
        const char* answer;
        bool parses;
    } cases[] = {{"garbage", false}, {"wrongshape", true}, {"badutf8", true}};
    for (const auto& c : cases) {
        // The setting holds until it is changed, and each request is finished before the next case
        // changes it.
        HttpGet(server.Control() + "?answer=" + c.answer);
        auto loader = env.http->Post(server.Gateway(), Envelope("A", "b"), true);
        ASSERT_TRUE(Done(loader)) << c.answer;
        ASSERT_TRUE(loader->Current().has_value());
        std::string error;
        auto vo = shell::ResponseVO::TryParse(*loader->Current(), 0, &error);
        EXPECT_EQ(vo.has_value(), c.parses) << c.answer << ": " << error;
        if (vo) {
            if (std::string(c.answer) == "wrongshape") {
                EXPECT_THROW(vo->GetResultErrorMsg(), shell::ResponseError);
            } else {
                EXPECT_NE(vo->GetResultErrorMsg().find("\xEF\xBF\xBD"), std::string::npos);
            }
        }
    }
}

// The server offers 104857600 bytes, which is over the cap. The loader must fail with a readable
// reason rather than hand over a cut-off body.
TEST_F(HttpManagerTest, AnAnswerAboveTheSizeCapFailsWithAnErrorSayingSo) {
    HttpGet(server.Control() + "?answer=huge&huge_bytes=" + std::to_string(100 * 1024 * 1024));
    auto loader = env.http->Post(server.Gateway(), Envelope("A", "b"));
    ASSERT_TRUE(FramesUntil(
        [&] { return !env.seen.empty() && env.seen.back().key == "EVENT_END_PHP_REQ"; }));
    EXPECT_EQ(env.seen[3].key, "event_error_php_req");
    EXPECT_NE(loader->error.find("larger"), std::string::npos) << loader->error;
    // No socket error lies behind this failure, so the fourth value is the fixed code for such
    // cases.
    EXPECT_EQ(*(*env.seen[3].param.GetList())[3].Get<std::int64_t>(),
              PhpLoader::NonSocketFailureCode);
}

TEST_F(HttpManagerTest, ScriptsPostWaitAndRetryThroughTheBinding) {
    bridge::LuaState lua;
    shell::RegisterHttpManagerLua(lua);
    // The event manager passes its events on to EVTM.dispatch. The script keeps the loader that
    // comes with the time-out, as a game script would in order to offer a retry.
    lua.DoString(R"(
        seen = {}
        EVTM = { dispatch = function(key, param)
            seen[#seen + 1] = key
            if key == "event_timeout_php_req" then failed = param end
        end }
    )");
    env.events->SetLuaState(&lua);
    env.http->SetLuaState(&lua);
    HttpGet(server.Control() + "?hold_ms=3000");
    lua.Set("hm", env.http);
    lua.Set("url", server.Gateway());
    lua.Set("body", Envelope("Echo", "it", R"({"n":5})"));
    lua.DoString("loader = hm:Post(url, body, false, 150)");
    ASSERT_TRUE(FramesUntil([&] { return lua.DoString<bool>("return failed ~= nil"); }));
    EXPECT_EQ(lua.DoString<std::string>("return failed.error"), "Timeout!!!!");
    // `failed` came through the event and `loader` from Post(); the equal pid shows that both
    // stand for the same request. An absent answer reads as nil in Lua.
    EXPECT_TRUE(lua.DoString<bool>(
        "return failed.pid == loader.pid and not failed.isDone and failed.Current == nil"));
    HttpGet(server.Control() + "?hold_ms=0");
    // The retry is started through one handle and its result awaited through the other.
    lua.DoString("failed:Load()");
    ASSERT_TRUE(FramesUntil([&] { return lua.DoString<bool>("return loader.isDone"); }));
    lua.DoString("vo = ResponseVO.new(loader.Current, 0)");
    EXPECT_EQ(lua.DoString<int>("return vo:GetContent().args.n"), 5);
    EXPECT_EQ(lua.DoString<std::string>("return loader.requestVO.url"), server.Gateway());
    // `lua` is local and is destroyed before the fixture, so both managers must let go of it
    // first.
    env.events->SetLuaState(nullptr);
    env.http->SetLuaState(nullptr);
}

// If the script defines a global FormatJsonString, the logged body passes through it. The session
// id must be masked in the result all the same.
TEST_F(HttpManagerTest, TheScriptsFormatterShapesTheLoggedBody) {
    bridge::LuaState lua;
    lua.DoString("function FormatJsonString(s) return 'FORMATTED:' .. s end");
    env.http->SetLuaState(&lua);
    enginetest::LogCapture log;
    auto loader = env.http->Post(server.Gateway(), Envelope("A", "b", "{}", "S3"), true);
    ASSERT_TRUE(Done(loader));
    bool formatted = false;
    for (const auto& m : log.Messages(engine::LogType::Log)) {
        formatted |= m.find("[Request](url:") == 0 && m.find(" FORMATTED:{") != std::string::npos &&
                     m.find("\"sessionid\":\"***\"") != std::string::npos;
    }
    EXPECT_TRUE(formatted);
    env.http->SetLuaState(nullptr);
}

// Stands outside the fixture because the server needs the certificate files as start arguments,
// and those are only made at run time.
TEST(HttpManagerTlsTest, AGatewayWithAnUntrustedCertificateIsRefused) {
    testsupport::TempDir dir("brakmor-tls");
    const std::string cert = (dir / "cert.pem").string(), key = (dir / "key.pem").string();
    auto made = testsupport::RunProcess(
        {"openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "2", "-subj",
         "/CN=127.0.0.1", "-addext", "subjectAltName=IP:127.0.0.1", "-keyout", key, "-out", cert},
        {}, std::chrono::seconds(60));
    // A machine without a usable openssl skips the test instead of failing it.
    if (!made.Exited(0)) GTEST_SKIP() << "openssl could not make a certificate: " << made.err;
    DevServer server({"--tls-cert", cert, "--tls-key", key});
    NetEnv env;
    env.Listen({EventDef::EVENT_ERROR_PHP_REQ});
    auto loader = env.http->Post(server.Service("gateway-tls"), Envelope("A", "b"));
    ASSERT_TRUE(WaitFor([&] {
        env.Frames();
        return !env.seen.empty();
    }));
    // The self-signed certificate is not trusted: the request fails instead of being answered.
    EXPECT_FALSE(loader->isDone());
    EXPECT_EQ(loader->Current(), std::nullopt);
    EXPECT_NE(loader->error.find("certificate"), std::string::npos) << loader->error;
    // The handshake fails before any HTTP is sent, so the body with its session id never reaches
    // the server.
    EXPECT_TRUE(ReceivedRequests(server).empty());
}

}  // namespace
