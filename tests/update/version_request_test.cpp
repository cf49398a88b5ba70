// The version check's GET: what counts as a failure (network error, malformed address, HTTP
// error status) and what it keeps of the answer, against a loopback server of the test's own.

#include "update/version_request.h"

#include <gtest/gtest.h>
#include <httplib.h>

#include <chrono>
#include <string>
#include <thread>

#include "net/net_test_util.h"

namespace {

using shell::VersionRequest;

// The status and the body both come from the path, so a test can work out the whole answer
// beforehand: /status/404 gives status 404 and "body of 404".
class AnswerServer {
  public:
    AnswerServer() {
        server_.Get(R"(/status/(\d+))", [](const httplib::Request& req, httplib::Response& res) {
            res.status = std::stoi(req.matches[1]);
            res.set_content("body of " + std::string(req.matches[1]), "text/plain");
        });
        server_.Get("/empty",
                    [](const httplib::Request&, httplib::Response& res) { res.status = 500; });
        // Bound before the thread starts, so port_ is final by the time Url() reads it; the system
        // picks a free port.
        port_ = server_.bind_to_any_port("127.0.0.1");
        thread_ = std::thread([this] { server_.listen_after_bind(); });
        // Waits at most 500 times 2 ms, about a second, for the server to be listening.
        for (int i = 0; i < 500 && !server_.is_running(); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    ~AnswerServer() {
        // Makes listen_after_bind return; join would otherwise wait forever.
        server_.stop();
        thread_.join();
    }
    std::string Url(const std::string& path) const {
        return "http://127.0.0.1:" + std::to_string(port_) + path;
    }

  private:
    httplib::Server server_;
    int port_ = 0;
    std::thread thread_;
};

// Polls the request as the routine scheduler does, once per frame.
void Finish(const VersionRequest& r) {
    // A fatal assertion leaves only this helper, so the calling test still runs its later checks.
    ASSERT_TRUE(nettest::WaitFor([&] { return !r.KeepWaiting(); }));
}

TEST(VersionRequestTest, StatusesFromFourHundredUpAreFailuresThatKeepCodeAndBody) {
    AnswerServer server;
    struct Case {
        int status;
        bool failed;
    };
    // 399 and 400 sit on either side of the limit between success and failure.
    for (const Case c : {Case{200, false}, Case{204, false}, Case{302, false}, Case{399, false},
                         Case{400, true}, Case{404, true}, Case{503, true}}) {
        auto r = VersionRequest::Get(server.Url("/status/" + std::to_string(c.status)),
                                     std::chrono::seconds(10));
        Finish(*r);
        EXPECT_EQ(r->Failed(), c.failed) << c.status;
        EXPECT_EQ(r->ResponseCode(), c.status);
        EXPECT_EQ(r->ErrorText().empty(), !c.failed) << c.status;
        // 204 and 302 are checked for their status only; HTTP gives a 204 no body.
        if (c.status != 204 && c.status != 302) {
            EXPECT_EQ(r->Body(), "body of " + std::to_string(c.status));
        }
    }
    auto empty = VersionRequest::Get(server.Url("/empty"), std::chrono::seconds(10));
    Finish(*empty);
    EXPECT_TRUE(empty->Failed());
    EXPECT_EQ(empty->Body(), std::string())
        << "an answer without a body is an empty text, not none";
}

TEST(VersionRequestTest, NoAnswerAtAllIsAFailureWithoutCodeOrBody) {
    const std::string refused = "http://127.0.0.1:" + std::to_string(nettest::ClosedPort()) + "/x";
    // The client-version address of a server list without a host.
    for (const std::string& url : {refused, std::string("?client=1")}) {
        auto r = VersionRequest::Get(url, std::chrono::seconds(10));
        Finish(*r);
        EXPECT_TRUE(r->Failed()) << url;
        EXPECT_EQ(r->ResponseCode(), 0) << url;
        // No answer leaves the body unset, unlike the /empty case above, where it is set but has
        // no characters.
        EXPECT_FALSE(r->Body()) << url;
        EXPECT_FALSE(r->ErrorText().empty()) << url;
    }
}

}  // namespace
