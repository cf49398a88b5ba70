// The demo script (scripts/demo.sh) on a home that already holds the demo's update: it starts
// the devserver, points a copy of the package at it, and the downloaded version 2 scripts
// play their game session; a session that fails makes the whole demo fail.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "base/files.h"
#include "engine/texture2d.h"
#include "support/test_support.h"

namespace {

namespace fs = std::filesystem;
using testsupport::ProcessResult;
using testsupport::ReadFile;
using testsupport::RunProcess;
using testsupport::TempDir;
using testsupport::WriteFile;

const fs::path kBuild = BRAKMOR_BINARY_DIR;
const fs::path kPatch = kBuild / "demo" / "server" / "1to2.zip";
const std::string kDemo = std::string(BRAKMOR_SOURCE_DIR) + "/scripts/demo.sh";

// A demo home in which the update to version 2 has been applied already, as the first
// `make demo` leaves it.
fs::path UpdatedHome(const TempDir& dir) {
    const fs::path home = dir / "home";
    const fs::path data = home / "files" / "data";
    fs::create_directories(data);
    ProcessResult unzip = RunProcess({"unzip", "-q", kPatch.string(), "-d", data.string()});
    if (!unzip.Exited(0)) throw std::runtime_error("unzip failed: " + unzip.err);
    ProcessResult md5 = RunProcess({"md5sum", kPatch.string()});
    WriteFile(home / "demo-update.md5", md5.out.substr(0, 32) + "\n");
    // What the first run leaves in the settings store, so the start-up clean-up keeps the data.
    WriteFile(
        home / "prefs" / "settings.json",
        R"({"format": 1, "values": {"ForceUpdate114": {"int": 1}, "ResComplete": {"int": 1}}})");
    return home;
}

ProcessResult RunDemo(const fs::path& home) {
    return RunProcess({"bash", kDemo, kBuild.string()}, {{"BRAKMOR_DEMO_HOME", home.string()}},
                      std::chrono::seconds(100));
}

// Whether `lines` occur in `text` in this order.
::testing::AssertionResult InOrder(const std::string& text, const std::vector<std::string>& lines) {
    std::size_t at = 0;
    for (const std::string& line : lines) {
        const std::size_t found = text.find(line, at);
        if (found == std::string::npos)
            return ::testing::AssertionFailure() << "missing, or out of order: " << line;
        at = found + line.size();
    }
    return ::testing::AssertionSuccess();
}

TEST(DemoSessionTest, TheUpdatedScriptsPlayTheirSessionAndTheDownloadIsSkipped) {
    TempDir dir("brakmor-demo-e2e");
    const fs::path home = UpdatedHome(dir);
    ProcessResult r = RunDemo(home);
    const std::string all = r.out + r.err;
    ASSERT_TRUE(r.Exited(0)) << all;
    EXPECT_TRUE(InOrder(
        r.out, {"already holds resource version 2: the resources are current",
                "demo: done: the resources were current at version 2, nothing was downloaded"}))
        << all;
    const std::string log = ReadFile(home / "logs" / "brakmor.log");
    EXPECT_TRUE(InOrder(log,
                        {
                            "demo: Main.lua version 2 (brought by the update)",
                            "demo: bundle demo/news says: Resource version 2",
                            "demo: bundle demo/world holds a terrain of 262144 cells, MD5 ",
                            "demo: server 1 is 'brakmor-dev': game server 127.0.0.1:",
                            "demo: connected to the game server",
                            // Request and command numbers count across the process, which the
                            // update's own requests share.
                            "(message 10): the server time is 20",
                            "demo: notice 1 of 3 arrived: 'notice 1'",
                            "demo: notice 3 of 3 arrived: 'notice 3'",
                            "(message 2001): the hero record came back intact, 11 bytes",
                            "demo: gateway answered CODE_OK to command ",
                            " HeroService.levelUp with args {heroId=7, name=Ayla}",
                            "demo: gateway refused the second command with CODE_SESSION_INVALID",
                            "demo: closed the connection to the game server",
                            "demo: game session complete",
                            "demo: thread job finished after",
                            "demo: all shown, quitting",
                        }))
        << log;
    EXPECT_EQ(all.find("Main.lua version 1"), std::string::npos) << all;
    // The game screen's picture, at the device's screen size: the gold of its titles and
    // labels over the blue background. Nothing was downloaded, so no loading screen.
    EXPECT_TRUE(InOrder(log, {"demo: game session complete", "demo: picture of the game screen"}))
        << log;
    EXPECT_NE(r.out.find("there is no picture of the loading screen"), std::string::npos) << all;
    const fs::path shot = home / "files" / "game-screen.png";
    auto png = base::ReadAllBytes(shot);
    ASSERT_TRUE(png) << all;
    auto picture = engine::Texture2D::DecodePng("game", *png, shot.string());
    ASSERT_TRUE(picture) << picture.Error();
    ASSERT_EQ((*picture)->Width(), 1920);
    ASSERT_EQ((*picture)->Height(), 1080);
    int gold = 0;
    for (int y = 0; y < 1080; y += 2)
        for (int x = 0; x < 1920; x += 2) {
            const engine::Color c = (*picture)->GetPixel(x, y);
            if (c.r > 0.8f && c.g > 0.6f && c.b < 0.6f) ++gold;
        }
    EXPECT_GT(gold, 2000);
    EXPECT_FALSE(fs::exists(home / "files" / "loading-screen.png"));
    EXPECT_EQ(ReadFile(home / "files" / "data" / "res" / "version.txt").substr(0, 1), "2");
    // The packages stay where the build put them; the run used a copy pointed at its server.
    EXPECT_NE(
        ReadFile(kBuild / "demo" / "package" / "config" / "shell.json").find("127.0.0.1:10240"),
        std::string::npos);
}

TEST(DemoSessionTest, AFailedSessionFailsTheDemo) {
    TempDir dir("brakmor-demo-e2e");
    const fs::path home = UpdatedHome(dir);
    WriteFile(home / "files" / "data" / "lua64" / "demo" / "session.lua",
              "return { Play = function() error('the game server is closed today', 0) end }\n");
    ProcessResult r = RunDemo(home);
    const std::string all = r.out + r.err;
    EXPECT_TRUE(r.Exited(1)) << all;
    EXPECT_NE(ReadFile(home / "logs" / "brakmor.log")
                  .find("demo: game session FAILED: the game server is closed today"),
              std::string::npos);
    EXPECT_NE(r.err.find("demo: FAILED: the game session did not complete"), std::string::npos)
        << all;
    EXPECT_EQ(all.find("demo: done"), std::string::npos) << all;
}

}  // namespace
