// The crash logger in whole programs against the development server's error-collection
// endpoint: what a test device and a player's device log and upload, three errors of one frame
// uploaded in order, records kept while the endpoint is down and sent on the next start once,
// and a native crash reported by the start after it.

#include <signal.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "base/json.h"
#include "e2e/update_world.h"
#include "net/net_test_util.h"
#include "support/test_support.h"

namespace {

using testsupport::PrintTo;

namespace fs = std::filesystem;
using testsupport::ReadFile;
using testsupport::WriteFile;

// A package whose gateway and error-collection endpoint are the server's, and its home.
class CrashWorld {
  public:
    explicit CrashWorld(std::vector<std::string> serverArgs = {})
        : dir_("brakmor-crash-e2e"), server_(std::move(serverArgs)) {
        base::Json config = base::Json::object();
        config["markerFileName"] = testsupport::kTestDeviceMarker;
        config["endpointHosts"] = {{"center", server_.Gateway()},
                                   {"errors", server_.Service("errors")}};
        WriteFile(Package() / "config" / "shell.json", base::DumpJson(config));
        WriteFile(Package() / "resources" / "scenes" / "login.json",
                  R"({"objects": [{"name": "LoginRoot"}]})");
    }

    fs::path Package() const { return dir_ / "package"; }
    fs::path Home() const { return dir_ / "home"; }
    nettest::DevServer& Server() { return server_; }

    void MainLua(const std::string& code) const {
        WriteFile(Package() / "assets" / "data" / "lua64" / "Main.lua", code);
    }

    // Starts brakmor on the virtual clock, running until it is told to stop.
    std::unique_ptr<updtest::Child> Start() {
        ++runs_;
        return std::make_unique<updtest::Child>(
            std::vector<std::string>{updtest::kBrakmor, "--package", Package().string(), "--home",
                                     Home().string(), "--fixed-dt", "0.02", "--frames", "1000000"},
            dir_ / ("run" + std::to_string(runs_) + ".out"),
            dir_ / ("run" + std::to_string(runs_) + ".err"));
    }
    // Waits until the endpoint has `count` uploads (or the run ended), then quits it cleanly.
    testsupport::ProcessResult RunUntilUploads(std::size_t count) {
        auto child = Start();
        updtest::WaitUntil([&] { return Uploads().size() >= count || !child->Running(); });
        child->Signal(SIGTERM);
        return child->Wait(std::chrono::seconds(30));
    }

    base::Json Uploads() const {
        auto parsed = base::ParseJson(nettest::HttpGet(
            server_.Service("errors").substr(0, server_.Service("errors").find("/updaty2")) +
            "/control/errors"));
        return parsed ? parsed.value : base::Json::array();
    }
    std::vector<std::string> UploadedErrors() const {
        std::vector<std::string> out;
        for (const auto& u : Uploads())
            out.push_back(u["json"].is_object() ? u["json"].value("error", "") : "<not JSON>");
        return out;
    }
    base::Json GatewayRequests() const {
        auto parsed = base::ParseJson(nettest::HttpGet(server_.Control() + "/requests"));
        return parsed ? parsed.value : base::Json::array();
    }

  private:
    testsupport::TempDir dir_;
    nettest::DevServer server_;
    int runs_ = 0;
};

// Posts a gateway command with a script trace after the separator, then logs three errors in
// the same frame.
constexpr const char* kThreeErrors = R"lua(
Main = function()
    LuaHelper.GetHttpManager():Post(HostConfig.centerHost,
        '{"tUri":"Command.sendCommand","args":{"commands":[{"cid":1,"class":"DemoService","method":"ping","args":{}}]}}**##**at Main.lua:3')
    Debug.LogError("first error")
    Debug.LogError("second error")
    Debug.LogException("third error")
    print("CRASHTEST three errors logged")
end
)lua";

bool StartsWith(const std::string& s, const std::string& prefix) {
    return s.rfind(prefix, 0) == 0;
}

struct DeviceCase {
    const char* name;
    bool marker;
};

class CrashLogDeviceTest : public ::testing::TestWithParam<DeviceCase> {};

TEST_P(CrashLogDeviceTest, ThreeErrorsOfOneFrameAreUploadedInOrderAndTheLogFitsTheDevice) {
    CrashWorld world;
    world.MainLua(kThreeErrors);
    if (GetParam().marker) testsupport::MarkTestDevice(world.Home());
    const auto r = world.RunUntilUploads(3);
    ASSERT_TRUE(r.Exited(0)) << r.err;
    ASSERT_NE(r.out.find("CRASHTEST three errors logged"), std::string::npos) << r.out << r.err;

    const auto errors = world.UploadedErrors();
    ASSERT_EQ(errors.size(), 3u) << r.err;
    EXPECT_TRUE(StartsWith(errors[0], "Error: first error\nstack traceback:")) << errors[0];
    EXPECT_TRUE(StartsWith(errors[1], "Error: second error\nstack traceback:")) << errors[1];
    EXPECT_TRUE(StartsWith(errors[2], "Exception: third error\nstack traceback:")) << errors[2];
    EXPECT_NE(errors[0].find("Main.lua:5"), std::string::npos) << errors[0];
    for (const auto& u : world.Uploads())
        EXPECT_EQ(u["contentType"], "application/json; charset=utf-8");

    const auto requests = world.GatewayRequests();
    std::string sentBody;
    for (const auto& q : requests)
        if (q["body"].get<std::string>().find("DemoService") != std::string::npos)
            sentBody = q["body"].get<std::string>();
    const std::string log = ReadFile(world.Home() / "logs" / "brakmor.log");
    if (GetParam().marker) {
        // The test device logs the request with its command and trace, and sends the body alone.
        EXPECT_NE(r.err.find("[Request](url:"), std::string::npos) << r.err;
        EXPECT_NE(r.err.find("DemoService.ping"), std::string::npos) << r.err;
        EXPECT_NE(r.err.find("Manager HttpManager created"), std::string::npos) << r.err;
        EXPECT_EQ(sentBody.find("**##**"), std::string::npos) << sentBody;
        EXPECT_NE(log.find("crash log post ok:"), std::string::npos) << log;
    } else {
        // A player's device: no request lines, nothing below errors after the decision, the
        // body as the script gave it; the errors still reach the console, the file and the
        // endpoint.
        EXPECT_EQ(r.err.find("[Request]"), std::string::npos) << r.err;
        EXPECT_EQ(log.find("Manager HttpManager created"), std::string::npos) << log;
        EXPECT_EQ(log.find("crash log post"), std::string::npos) << log;
        EXPECT_NE(r.err.find("Not a test device"), std::string::npos) << r.err;
        EXPECT_NE(sentBody.find("**##**at Main.lua:3"), std::string::npos) << sentBody;
        EXPECT_NE(r.err.find("[E] first error"), std::string::npos) << r.err;
        EXPECT_NE(log.find("[X] third error"), std::string::npos) << log;
    }
}

INSTANTIATE_TEST_SUITE_P(Devices, CrashLogDeviceTest,
                         ::testing::Values(DeviceCase{"TestDevice", true},
                                           DeviceCase{"PlayersDevice", false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(CrashLogE2eTest, WithTheEndpointDownTheRecordsAreKeptAndSentOnTheNextStartOnce) {
    CrashWorld world({"--fault", "error_status=503"});
    world.MainLua(kThreeErrors);
    testsupport::MarkTestDevice(world.Home());
    auto first = world.RunUntilUploads(3);
    ASSERT_TRUE(first.Exited(0)) << first.err;
    for (const auto& u : world.Uploads()) EXPECT_EQ(u["status"], 503);
    ASSERT_TRUE(fs::exists(world.Home() / "crash" / "pending.json"));

    nettest::HttpGet(world.Server().Control() + "?error_status=0");
    world.MainLua("Main = function() Debug.Log('CRASHTEST quiet start') end\n");
    auto second = world.RunUntilUploads(6);
    ASSERT_TRUE(second.Exited(0)) << second.err;
    const auto errors = world.UploadedErrors();
    ASSERT_EQ(errors.size(), 6u) << second.err;
    EXPECT_EQ(std::vector<std::string>(errors.begin() + 3, errors.end()),
              std::vector<std::string>(errors.begin(), errors.begin() + 3))
        << "the same three records, in their order";
    EXPECT_FALSE(fs::exists(world.Home() / "crash" / "pending.json"));

    // A third start has nothing left to send: kept records go up from the logger's first frames,
    // long before the scripts start, and loopback answers within milliseconds.
    auto third = world.Start();
    ASSERT_TRUE(updtest::WaitUntil([&] {
        return third->ErrSoFar().find("CRASHTEST quiet start") != std::string::npos ||
               !third->Running();
    }));
    for (int i = 0; i < 20 && third->Running(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    third->Signal(SIGTERM);
    ASSERT_TRUE(third->Wait(std::chrono::seconds(30)).Exited(0));
    EXPECT_EQ(world.Uploads().size(), 6u);
}

TEST(CrashLogE2eTest, ANativeCrashIsUploadedByTheNextStartAsAnException) {
    CrashWorld world;
    testsupport::MarkTestDevice(world.Home());
    world.MainLua(R"lua(
Main = function()
    Debug.Log("about to crash on purpose")
    local ffi = require("ffi")
    ffi.cast("int*", 0)[0] = 1
end
)lua");
    auto crashed = world.Start()->Wait(std::chrono::seconds(30));
    // Ended by the signal (under a sanitizer, by its report after ours: an abort).
    ASSERT_TRUE(crashed.termSignal != 0 || crashed.exitCode != 0) << crashed.err;
    ASSERT_FALSE(crashed.timedOut);
    bool report = false;
    for (const auto& e : fs::directory_iterator(world.Home() / "crash"))
        report = report || StartsWith(e.path().filename().string(), "native-crash-");
    ASSERT_TRUE(report);

    world.MainLua("Main = function() end\n");
    auto next = world.RunUntilUploads(1);
    ASSERT_TRUE(next.Exited(0)) << next.err;
    const auto errors = world.UploadedErrors();
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_TRUE(StartsWith(errors[0], "Exception: Native crash: SIGSEGV")) << errors[0];
    EXPECT_NE(errors[0].find("about to crash on purpose"), std::string::npos) << errors[0];
    // Said on the console of the start that found it, too.
    EXPECT_NE(next.err.find("[X] Native crash: SIGSEGV"), std::string::npos) << next.err;
    for (const auto& e : fs::directory_iterator(world.Home() / "crash"))
        EXPECT_FALSE(StartsWith(e.path().filename().string(), "native-crash-")) << e.path();
}

}  // namespace
