#include "base/http_client.h"

#include <gtest/gtest.h>
#include <httplib.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "base/socket.h"

namespace {

using namespace std::chrono_literals;
using base::HttpClient;
using base::HttpMethod;
using base::HttpRequest;
using base::HttpRequestState;
using base::HttpResult;

// The resource the ranged downloads fetch: byte k is k % 253.
std::string MakeFile(std::size_t size) {
    std::string s(size, '\0');
    for (std::size_t i = 0; i < size; ++i) s[i] = static_cast<char>(i % 253);
    return s;
}

const std::string kFile = MakeFile(50'000);

// A loopback HTTP server on an OS-chosen port, running on its own thread for one test.
class LocalServer {
  public:
    LocalServer() {
        server_.Get("/hello", [](const httplib::Request&, httplib::Response& res) {
            res.set_content("hello world", "text/plain");
        });
        server_.Get("/missing", [](const httplib::Request&, httplib::Response& res) {
            res.status = 404;
            res.set_content("no such page", "text/plain");
        });
        server_.Get("/redirect", [](const httplib::Request&, httplib::Response& res) {
            res.set_redirect("/hello");
        });
        server_.Post("/echo", [](const httplib::Request& req, httplib::Response& res) {
            std::string out =
                "ct=" +
                (req.has_header("Content-Type") ? req.get_header_value("Content-Type") : "<none>");
            out +=
                ";cl=" + (req.has_header("Content-Length") ? req.get_header_value("Content-Length")
                                                           : "<none>");
            out += ";x=" + req.get_header_value("X-Test");
            out += ";body=" + req.body;
            res.set_header("X-Reply", "yes");
            res.set_content(out, "text/plain");
        });
        server_.Get("/slow", [this](const httplib::Request&, httplib::Response& res) {
            for (int i = 0; i < 500 && !stopping_; ++i) std::this_thread::sleep_for(10ms);
            res.set_content("late", "text/plain");
        });
        server_.Get("/big", [](const httplib::Request&, httplib::Response& res) {
            res.set_content(std::string(5000, 'b'), "application/octet-stream");
        });
        // Chunked: the size is not announced, so only counting the bytes can catch it.
        server_.Get("/bigchunked", [](const httplib::Request&, httplib::Response& res) {
            res.set_chunked_content_provider("application/octet-stream",
                                             [](std::size_t offset, httplib::DataSink& sink) {
                                                 if (offset >= 5000) {
                                                     sink.done();
                                                     return true;
                                                 }
                                                 std::string piece(500, 'c');
                                                 sink.write(piece.data(), piece.size());
                                                 return true;
                                             });
        });
        // Honours Range headers (the library cuts the content for a default status).
        server_.Get("/file", [](const httplib::Request&, httplib::Response& res) {
            res.set_content(kFile, "application/zip");
        });
        // Always sends the whole file with 200, whatever was asked.
        server_.Get("/file-norange", [](const httplib::Request& req, httplib::Response& res) {
            // The library would cut the content to the asked range; forget that it was asked.
            const_cast<httplib::Request&>(req).ranges.clear();
            res.status = 200;
            res.set_content(kFile, "application/zip");
        });
        // Sends a first piece, then goes quiet until the test ends.
        server_.Get("/stall", [this](const httplib::Request&, httplib::Response& res) {
            res.set_content_provider(
                kFile.size(), "application/zip",
                [this](std::size_t offset, std::size_t, httplib::DataSink& sink) {
                    if (offset == 0) {
                        sink.write(kFile.data(), 1000);
                        return true;
                    }
                    for (int i = 0; i < 500 && !stopping_; ++i) std::this_thread::sleep_for(10ms);
                    return false;
                });
        });
        // Ten bytes every 50 ms, about 200 bytes a second, until the file or the test ends.
        server_.Get("/trickle", [this](const httplib::Request&, httplib::Response& res) {
            res.set_content_provider(
                kFile.size(), "application/zip",
                [this](std::size_t offset, std::size_t, httplib::DataSink& sink) {
                    if (stopping_) return false;
                    std::this_thread::sleep_for(50ms);
                    sink.write(kFile.data() + offset,
                               std::min<std::size_t>(10, kFile.size() - offset));
                    return true;
                });
        });
        port_ = server_.bind_to_any_port("127.0.0.1");
        thread_ = std::thread([this] { server_.listen_after_bind(); });
        for (int i = 0; i < 500 && !server_.is_running(); ++i) std::this_thread::sleep_for(2ms);
    }
    ~LocalServer() {
        stopping_ = true;
        server_.stop();
        thread_.join();
    }

    int Port() const { return port_; }
    std::string Url(const std::string& path) const {
        return "http://127.0.0.1:" + std::to_string(port_) + path;
    }

  private:
    httplib::Server server_;
    std::atomic<bool> stopping_{false};
    int port_ = 0;
    std::thread thread_;
};

// A loopback port with nobody listening.
std::uint16_t ClosedPort() {
    base::Socket probe = base::Socket::CreateTcp(base::AddressFamily::InterNetwork);
    probe.Bind(base::IpAddress::Loopback(), 0);
    return probe.LocalPort();
}

// Sends one request and polls until its callback ran (bounded); returns its result.
HttpResult RunOne(HttpClient& client, HttpRequest request) {
    std::optional<HttpResult> result;
    int calls = 0;
    client.Send(std::move(request), [&](HttpClient::RequestId, const HttpResult& r) {
        result = r;
        ++calls;
    });
    for (int i = 0; i < 400 && !result; ++i) client.Poll(25ms);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(client.PendingCount(), 0u);
    return result.value_or(HttpResult{});
}

// Compares large bodies without printing them whole.
::testing::AssertionResult SameBytes(const std::string& got, const std::string& want) {
    if (got == want) return ::testing::AssertionSuccess();
    std::size_t i = 0;
    while (i < got.size() && i < want.size() && got[i] == want[i]) ++i;
    return ::testing::AssertionFailure()
           << "sizes " << got.size() << " vs " << want.size() << ", first difference at " << i;
}

HttpRequest Get(const std::string& url) {
    HttpRequest r;
    r.url = url;
    return r;
}

class HttpClientTest : public ::testing::Test {
  protected:
    LocalServer server;
};

TEST_F(HttpClientTest, GetFinishesWithStatusAndBodyWhateverTheStatus) {
    HttpClient client;
    struct Case {
        const char* path;
        int status;
        const char* body;
    };
    for (const Case& c : {Case{"/hello", 200, "hello world"}, Case{"/missing", 404, "no such page"},
                          Case{"/redirect", 200, "hello world"}}) {
        SCOPED_TRACE(c.path);
        HttpResult r = RunOne(client, Get(server.Url(c.path)));
        ASSERT_EQ(r.state, HttpRequestState::Finished) << r.errorMessage;
        ASSERT_TRUE(r.response);
        EXPECT_EQ(r.response->statusCode, c.status);
        EXPECT_EQ(r.response->body, c.body);
        EXPECT_EQ(r.response->GetHeader("content-type").value_or(""), "text/plain");
        EXPECT_TRUE(r.errorMessage.empty());
        EXPECT_FALSE(r.socketError);
    }
}

TEST_F(HttpClientTest, PostSendsBodyAndHeadersExactly) {
    HttpClient client;
    HttpRequest req;
    req.method = HttpMethod::Post;
    req.url = server.Url("/echo");
    req.body = "{\"k\":\"\xC3\xA9\"}";  // 10 bytes, 9 characters
    req.headers = {{"Content-Type", "application/json; charset=utf-8"}, {"X-Test", "abc"}};
    HttpResult r = RunOne(client, req);
    ASSERT_EQ(r.state, HttpRequestState::Finished) << r.errorMessage;
    EXPECT_EQ(r.response->body,
              "ct=application/json; charset=utf-8;cl=10;x=abc;body={\"k\":\"\xC3\xA9\"}");
    EXPECT_EQ(r.response->GetHeader("X-Reply").value_or(""), "yes");

    // An empty body goes out as an empty POST, without a content type nobody asked for.
    HttpRequest empty;
    empty.method = HttpMethod::Post;
    empty.url = server.Url("/echo");
    HttpResult e = RunOne(client, empty);
    ASSERT_EQ(e.state, HttpRequestState::Finished) << e.errorMessage;
    EXPECT_EQ(e.response->body, "ct=<none>;cl=0;x=;body=");
}

TEST_F(HttpClientTest, HeaderThatWouldInjectLinesIsRefused) {
    HttpClient client;
    HttpRequest req = Get(server.Url("/hello"));
    req.headers = {{"X-Test", "a\r\nX-Evil: 1"}};
    HttpResult r = RunOne(client, req);
    EXPECT_EQ(r.state, HttpRequestState::Error);
    EXPECT_FALSE(r.errorMessage.empty());
}

TEST(HttpClient, RefusedConnectionFailsWithSocketError) {
    HttpClient client;
    HttpResult r = RunOne(client, Get("http://127.0.0.1:" + std::to_string(ClosedPort()) + "/x"));
    EXPECT_EQ(r.state, HttpRequestState::Error);
    EXPECT_FALSE(r.response);
    EXPECT_FALSE(r.errorMessage.empty());
    ASSERT_TRUE(r.socketError);
    EXPECT_EQ(*r.socketError, base::SocketError::ConnectionRefused);
    EXPECT_EQ(base::HttpRequestStateName(r.state), "Error");
}

TEST(HttpClient, EmptyUrlFailsOnTheNextPoll) {
    HttpClient client;
    HttpResult r = RunOne(client, Get(""));
    EXPECT_EQ(r.state, HttpRequestState::Error);
    EXPECT_FALSE(r.socketError);
}

TEST(HttpClient, OnlyWholeHttpAndHttpsUrlsCountAsUrlsItCanSendTo) {
    for (const char* url : {"http://127.0.0.1:10240/updaty2/qv/saverror2.php", "https://e.example",
                            "HTTPS://e.example/a?b=c", "http://[::1]:8080/x"})
        EXPECT_TRUE(base::IsHttpUrl(url)) << url;
    for (const char* url :
         {"", "e.example/save", "127.0.0.1:10240/x", "ftp://e.example/x", "file:///etc/passwd",
          "http://", "http://e example/x", "http://e.example:99999/x"})
        EXPECT_FALSE(base::IsHttpUrl(url)) << url;
}

TEST_F(HttpClientTest, SlowAnswerEndsAsRequestTimeout) {
    HttpClient client;
    HttpRequest req = Get(server.Url("/slow"));
    req.timeout = 300ms;
    HttpResult r = RunOne(client, req);
    EXPECT_EQ(r.state, HttpRequestState::TimedOut) << r.errorMessage;
    EXPECT_FALSE(r.response);
    EXPECT_EQ(base::HttpRequestStateName(r.state), "TimedOut");
}

TEST(HttpClient, UnansweredConnectEndsAsConnectionTimeout) {
    // A listener whose accept queue is full drops further connection attempts, so the last
    // one below never completes its handshake.
    base::Socket listener = base::Socket::ListenTcp(base::IpAddress::Loopback(), 0, 0);
    ASSERT_TRUE(listener.IsValid());
    const std::uint16_t port = listener.LocalPort();
    std::vector<base::Socket> fillers;
    for (int i = 0; i < 4; ++i) {
        base::Socket s = base::Socket::CreateTcp(base::AddressFamily::InterNetwork);
        s.SetBlocking(false);
        s.Connect(base::IpAddress::Loopback(), port);
        fillers.push_back(std::move(s));
    }
    HttpClient client;
    HttpRequest req = Get("http://127.0.0.1:" + std::to_string(port) + "/x");
    req.connectTimeout = 300ms;
    req.timeout = 5000ms;
    HttpResult r = RunOne(client, req);
    EXPECT_EQ(r.state, HttpRequestState::ConnectionTimedOut)
        << base::HttpRequestStateName(r.state) << " " << r.errorMessage;
}

TEST_F(HttpClientTest, AbortEndsOnlyThatRequestOnTheNextPoll) {
    HttpClient client;
    std::vector<std::pair<HttpClient::RequestId, HttpRequestState>> seen;
    auto record = [&](HttpClient::RequestId id, const HttpResult& r) {
        seen.emplace_back(id, r.state);
    };
    HttpClient::RequestId slow = client.Send(Get(server.Url("/slow")), record);
    HttpClient::RequestId fast = client.Send(Get(server.Url("/hello")), record);
    EXPECT_NE(slow, fast);
    client.Poll();
    ASSERT_TRUE(client.Abort(slow));
    EXPECT_FALSE(client.Abort(slow));     // already ended
    EXPECT_FALSE(client.Abort(999'999));  // never existed
    EXPECT_TRUE(std::none_of(seen.begin(), seen.end(), [&](auto& s) { return s.first == slow; }))
        << "the abort is reported from Poll, not from inside Abort";
    for (int i = 0; i < 400 && seen.size() < 2; ++i) client.Poll(25ms);
    ASSERT_EQ(seen.size(), 2u);
    for (const auto& [id, state] : seen) {
        EXPECT_EQ(state, id == slow ? HttpRequestState::Aborted : HttpRequestState::Finished);
    }
    EXPECT_EQ(client.PendingCount(), 0u);
}

TEST_F(HttpClientTest, AnswerOverTheSizeCapFailsAndSaysSo) {
    HttpClient client(base::HttpClientSettings{.maxResponseBytes = 1000});
    for (const char* path : {"/big", "/bigchunked"}) {
        SCOPED_TRACE(path);
        HttpResult r = RunOne(client, Get(server.Url(path)));
        EXPECT_EQ(r.state, HttpRequestState::Error);
        EXPECT_FALSE(r.response);
        EXPECT_NE(r.errorMessage.find("larger than the limit of 1000 bytes"), std::string::npos)
            << r.errorMessage;
    }
    // Under the cap the same client still works.
    HttpResult ok = RunOne(client, Get(server.Url("/hello")));
    EXPECT_EQ(ok.state, HttpRequestState::Finished);
}

TEST_F(HttpClientTest, HttpsToAPlainPortFailsCleanly) {
    HttpClient client;
    HttpRequest req = Get("https://127.0.0.1:" + std::to_string(server.Port()) + "/hello");
    req.timeout = 5000ms;
    HttpResult r = RunOne(client, req);
    EXPECT_EQ(r.state, HttpRequestState::Error) << r.errorMessage;
    EXPECT_FALSE(r.response);
    EXPECT_FALSE(r.errorMessage.empty());
}

TEST_F(HttpClientTest, CallbacksMaySendMoreAndDestroyingDropsPendingSilently) {
    int finished = 0;
    {
        HttpClient client;
        client.Send(Get(server.Url("/hello")), [&](HttpClient::RequestId, const HttpResult& r) {
            ++finished;
            EXPECT_EQ(r.state, HttpRequestState::Finished);
            client.Send(Get(server.Url("/hello")),
                        [&](HttpClient::RequestId, const HttpResult& r2) {
                            ++finished;
                            EXPECT_EQ(r2.response->body, "hello world");
                        });
        });
        for (int i = 0; i < 400 && finished < 2; ++i) client.Poll(25ms);
        EXPECT_EQ(finished, 2);

        client.Send(Get(server.Url("/slow")),
                    [&](HttpClient::RequestId, const HttpResult&) { ++finished; });
        client.Poll();
        EXPECT_EQ(client.PendingCount(), 1u);
    }
    EXPECT_EQ(finished, 2);
}

// ---- Ranged GET ----

struct Collected {
    std::optional<HttpClient::RangeHead> head;
    std::string body;
    int heads = 0;
};

HttpClient::RangeResult Fetch(const std::string& url, std::uint64_t offset, Collected& c,
                              bool skipIgnored = true, std::size_t stopAfter = SIZE_MAX) {
    HttpClient::RangeRequest req;
    req.url = url;
    req.offset = offset;
    req.readTimeout = 5000ms;
    req.skipIgnoredRange = skipIgnored;
    return HttpClient::GetRange(
        req,
        [&](const HttpClient::RangeHead& h) {
            c.head = h;
            ++c.heads;
            return true;
        },
        [&](const std::uint8_t* data, std::size_t size) {
            c.body.append(reinterpret_cast<const char*>(data), size);
            return c.body.size() < stopAfter;
        });
}

TEST_F(HttpClientTest, RangedGetStreamsTheRestOfTheFileWith206) {
    Collected c;
    auto r = Fetch(server.Url("/file"), 30'000, c);
    ASSERT_EQ(r.state, HttpRequestState::Finished) << r.errorMessage;
    EXPECT_EQ(c.heads, 1);
    EXPECT_EQ(r.head.statusCode, 206);
    EXPECT_EQ(r.head.contentLength, 20'000u);
    EXPECT_EQ(r.head.rangeFirst, 30'000u);
    EXPECT_EQ(r.head.rangeLast, 49'999u);
    EXPECT_EQ(r.head.rangeTotal, 50'000u);
    EXPECT_EQ(r.head.bodyOffset, 30'000u);
    EXPECT_FALSE(r.head.rangeIgnored);
    EXPECT_EQ(base::FindHeader(r.head.headers, "Content-Range").value_or(""),
              "bytes 30000-49999/50000");
    EXPECT_TRUE(SameBytes(c.body, kFile.substr(30'000)));
    EXPECT_EQ(r.bytesDelivered, 20'000u);

    Collected whole;
    auto w = Fetch(server.Url("/file"), 0, whole);
    ASSERT_EQ(w.state, HttpRequestState::Finished);
    EXPECT_EQ(w.head.statusCode, 200);
    EXPECT_TRUE(SameBytes(whole.body, kFile));
}

TEST_F(HttpClientTest, ServerIgnoringTheRangeStillYieldsBytesFromTheOffset) {
    Collected skipped;
    auto r = Fetch(server.Url("/file-norange"), 30'000, skipped);
    ASSERT_EQ(r.state, HttpRequestState::Finished) << r.errorMessage;
    EXPECT_EQ(r.head.statusCode, 200);
    EXPECT_TRUE(r.head.rangeIgnored);
    EXPECT_EQ(r.head.bodyOffset, 30'000u);
    EXPECT_EQ(r.head.contentLength, 50'000u);
    EXPECT_TRUE(SameBytes(skipped.body, kFile.substr(30'000)));

    Collected raw;
    auto all = Fetch(server.Url("/file-norange"), 30'000, raw, /*skipIgnored=*/false);
    ASSERT_EQ(all.state, HttpRequestState::Finished);
    EXPECT_TRUE(all.head.rangeIgnored);
    EXPECT_EQ(all.head.bodyOffset, 0u);
    EXPECT_TRUE(SameBytes(raw.body, kFile));
}

TEST_F(HttpClientTest, RangedGetErrorsAreNotStreamedAsData) {
    Collected beyond;
    auto r = Fetch(server.Url("/file"), 60'000, beyond);
    ASSERT_EQ(r.state, HttpRequestState::Finished) << r.errorMessage;
    EXPECT_EQ(r.head.statusCode, 416);
    EXPECT_FALSE(r.head.IsSuccess());
    EXPECT_TRUE(beyond.body.empty());

    Collected missing;
    auto m = Fetch(server.Url("/missing"), 0, missing);
    EXPECT_EQ(m.head.statusCode, 404);
    EXPECT_TRUE(missing.body.empty());
    EXPECT_EQ(m.errorBody, "no such page");
    EXPECT_EQ(m.bytesDelivered, 0u);

    Collected refused;
    auto f = Fetch("http://127.0.0.1:" + std::to_string(ClosedPort()) + "/file", 0, refused);
    EXPECT_EQ(f.state, HttpRequestState::Error);
    ASSERT_TRUE(f.socketError);
    EXPECT_EQ(*f.socketError, base::SocketError::ConnectionRefused);
    EXPECT_EQ(refused.heads, 0);
}

TEST_F(HttpClientTest, RangedGetStopsWhenTheCallbackOrTheCancelFlagSaysSo) {
    Collected c;
    auto r = Fetch(server.Url("/file"), 0, c, true, /*stopAfter=*/1);
    EXPECT_EQ(r.state, HttpRequestState::Aborted);
    EXPECT_FALSE(c.body.empty());
    EXPECT_LT(c.body.size(), kFile.size());
    EXPECT_EQ(r.bytesDelivered, c.body.size());

    // The flag is noticed even while no data flows.
    std::atomic<bool> cancel{false};
    HttpClient::RangeRequest req;
    req.url = server.Url("/stall");
    req.readTimeout = 20'000ms;
    req.cancel = &cancel;
    std::size_t got = 0;
    auto s = HttpClient::GetRange(req, nullptr, [&](const std::uint8_t*, std::size_t n) {
        got += n;
        cancel = true;
        return true;
    });
    EXPECT_EQ(s.state, HttpRequestState::Aborted);
    EXPECT_EQ(got, 1000u);
}

TEST_F(HttpClientTest, RangedGetTimesOutWhenTheBodyStalls) {
    HttpClient::RangeRequest req;
    req.url = server.Url("/stall");
    req.readTimeout = 300ms;
    std::size_t got = 0;
    auto r = HttpClient::GetRange(req, nullptr, [&](const std::uint8_t*, std::size_t n) {
        got += n;
        return true;
    });
    EXPECT_EQ(r.state, HttpRequestState::TimedOut) << r.errorMessage;
    EXPECT_EQ(got, 1000u);
    EXPECT_EQ(r.head.statusCode, 200);
}

TEST_F(HttpClientTest, RangedGetBelowTheLowSpeedLimitForAWholeWindowTimesOut) {
    struct Case {
        const char* path;
        HttpRequestState state;
        bool lowSpeed;
    } cases[] = {{"/trickle", HttpRequestState::TimedOut, true},
                 {"/file", HttpRequestState::Finished, false}};
    for (const Case& c : cases) {
        HttpClient::RangeRequest req;
        req.url = server.Url(c.path);
        req.lowSpeedLimit = 1024;
        req.lowSpeedTime = 400ms;
        std::size_t got = 0;
        auto r = HttpClient::GetRange(req, nullptr, [&](const std::uint8_t*, std::size_t n) {
            got += n;
            return true;
        });
        EXPECT_EQ(r.state, c.state) << c.path << ": " << r.errorMessage;
        EXPECT_EQ(r.lowSpeed, c.lowSpeed) << c.path;
        // The trickle did deliver bytes: the silence time-out alone would never have ended it.
        EXPECT_GT(got, 0u) << c.path;
    }
}

TEST_F(HttpClientTest, RangedGetsRunSideBySideOnWorkerThreads) {
    constexpr int kThreads = 4;
    std::vector<std::string> bodies(kThreads);
    std::vector<HttpRequestState> states(kThreads, HttpRequestState::Initial);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            HttpClient::RangeRequest req;
            req.url = server.Url(t % 2 ? "/file" : "/file-norange");
            req.offset = static_cast<std::uint64_t>(t) * 1000;
            auto r = HttpClient::GetRange(req, nullptr, [&](const std::uint8_t* d, std::size_t n) {
                bodies[t].append(reinterpret_cast<const char*>(d), n);
                return true;
            });
            states[t] = r.state;
        });
    }
    for (auto& th : threads) th.join();
    for (int t = 0; t < kThreads; ++t) {
        EXPECT_EQ(states[t], HttpRequestState::Finished);
        EXPECT_TRUE(SameBytes(bodies[t], kFile.substr(static_cast<std::size_t>(t) * 1000))) << t;
    }
}

}  // namespace
