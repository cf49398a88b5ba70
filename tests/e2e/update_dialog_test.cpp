// The whole program's loading-screen dialogs and status line: confirming a failure starts the
// check again from the start, a retry after the fault has gone applies the update, confirming
// the store dialog opens the link, and the status line follows the update's messages.

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <ostream>
#include <string>
#include <vector>

#include "e2e/update_world.h"

namespace {

using namespace updtest;

// True when some journal entry carries `text` among its arguments.
bool JournalMentions(const Outcome& o, const std::string& text) {
    for (const base::Json& e : o.journal)
        if (e.contains("args") && Contains(base::DumpJson(e["args"]), text)) return true;
    return false;
}

struct RetryCase {
    const char* name;
    const char* faults;
    bool brokenArchive;  // the offered archive is not a zip
    int failure;         // the message the pass ends with
    const char* path;    // the request each pass makes once more
};
void PrintTo(const RetryCase& c, std::ostream* os) {
    *os << c.name;
}

class ConfirmRetryTest : public ::testing::TestWithParam<RetryCase> {};

TEST_P(ConfirmRetryTest, ConfirmStartsTheWholeCheckAgain) {
    const RetryCase& c = GetParam();
    UpdateWorld world;
    fs::path installed;
    if (c.brokenArchive) {
        PackageSource v1;
        installed = world.Build(v1, "v1");
        world.Offer(2, {world.RawArchive("1to2.zip", NoiseBytes(3000, 5))});
    } else {
        installed = world.InstalledWithUpdate(1000).installed;
    }
    if (*c.faults) world.Fault(c.faults);
    // The first dialog is confirmed, the second one falls to the default and is cancelled.
    const Outcome o =
        world.Run(installed, world.DialogProfile("retry-once", R"(["confirm"])", "cancel"));
    EXPECT_FALSE(o.process.timedOut) << o.All();
    EXPECT_GT(o.process.exitCode, 0) << o.All();
    EXPECT_EQ(o.CountOf(c.failure), 2u) << o.All();
    EXPECT_EQ(o.CountOf(CheckVersion), 2u) << o.All();
    EXPECT_EQ(world.RequestsTo(c.path), 2u);
    // Each pass starts over from the client check.
    EXPECT_EQ(world.RequestsTo("/game/www/get_client_version.php"), 2u);
    EXPECT_FALSE(fs::exists(world.Data() / "res" / "version.txt"));
    // The journal holds both dialogs, each answer and the side that gave it.
    const auto shown = o.Entries("dialog", "ConfirmDialog", "Show");
    const auto answered = o.Entries("dialog", "ConfirmDialog", "Answer");
    ASSERT_EQ(shown.size(), 2u) << o.All();
    ASSERT_EQ(answered.size(), 2u) << o.All();
    EXPECT_EQ(answered[0]["args"][2], "profile");
    EXPECT_EQ(answered[0]["result"], "confirm");
    EXPECT_EQ(answered[1]["args"][2], "default");
    EXPECT_EQ(answered[1]["result"], "cancel");
    EXPECT_EQ(answered[1]["args"][0], shown[1]["result"]) << "the answer names its dialog";
    EXPECT_LT(shown[1]["seq"].get<int>(), answered[1]["seq"].get<int>());
    // The last dialog's text is on stderr once per time it was shown: the quit message and the
    // log line point at it instead of repeating it.
    const auto texts = o.DialogTexts();
    ASSERT_EQ(texts.size(), 2u) << o.All();
    EXPECT_EQ(Count(o.err(), texts.back()), texts[0] == texts[1] ? 2u : 1u) << o.All();
    EXPECT_TRUE(Contains(o.err(), "brakmor: update cancelled at the dialog above\n")) << o.All();
}

INSTANTIATE_TEST_SUITE_P(
    Rows, ConfirmRetryTest,
    ::testing::Values(RetryCase{"CheckVersionFailed", "query_status=500", false, CheckVersionFailed,
                                "/update/query.php"},
                      RetryCase{"ZipError", "md5=wrong", false, ZipError,
                                "/update/packages/1to2.zip"},
                      RetryCase{"UnzipFailed", "", true, UnzipFailed, "/update/packages/1to2.zip"}),
    [](const auto& info) { return std::string(info.param.name); });

// Runs the package with the terminal answering dialogs, waits for the failure prompt, lifts the
// server's fault with `clearFault`, then answers 1 (retry) and lets the run finish.
Outcome RetryOnTheTerminal(UpdateWorld& world, const fs::path& installed,
                           const std::string& clearFault, bool& asked) {
    const fs::path profile =
        world.Profile("terminal", R"({"dialogs": {"default": "cancel", "terminal": true}})");
    auto child = world.Start(installed, profile, UpdateWorld::kFrames, {}, true);
    asked = WaitUntil([&] {
        const std::string err = child->ErrSoFar();
        return (Contains(err, std::string(kCheckVersionFail)) && Contains(err, "[1] ")) ||
               !child->Running();
    });
    world.Fault(clearFault);
    if (asked && child->Running()) child->Type("1\n");
    return world.Finish(*child);
}

TEST(UpdateDialogTest, ARetryAfterTheServerRecoveredAppliesTheUpdate) {
    UpdateWorld world;
    auto s = world.InstalledWithUpdate(1000);
    world.Fault("query_status=502");
    // The player answers on the terminal, after the server is back.
    bool asked = false;
    const Outcome o = RetryOnTheTerminal(world, s.installed, "query_status=0", asked);
    ASSERT_TRUE(asked) << o.All();
    ASSERT_TRUE(o.process.Exited(0)) << o.All();
    EXPECT_TRUE(o.RanMain(2)) << o.All();
    const std::vector<int> expected = {
        CheckVersion, CheckVersionFailed, CheckVersion, Download, DownloadSucc, Unzip, Finish};
    EXPECT_EQ(o.Sequence(), expected) << o.All();
    EXPECT_EQ(world.RequestsTo("/update/query.php"), 2u);
    EXPECT_EQ(testsupport::ReadFile(world.Data() / "res" / "version.txt"), "2");
    const auto answered = o.Entries("dialog", "ConfirmDialog", "Answer");
    ASSERT_EQ(answered.size(), 1u) << o.All();
    EXPECT_EQ(answered[0]["args"][2], "terminal");
}

// The gateway holds the request past the client's 20 s time-out; then it is back.
TEST(UpdateDialogTest, ConfirmingAFailedGatewayRequestSendsItAgain) {
    UpdateWorld world;
    auto s = world.InstalledWithUpdate(1000);
    world.Fault("hold_ms=40000");
    bool asked = false;
    const Outcome o = RetryOnTheTerminal(world, s.installed, "hold_ms=0", asked);
    ASSERT_TRUE(asked) << o.All();
    ASSERT_TRUE(o.process.Exited(0)) << o.All();
    EXPECT_TRUE(o.RanMain(2)) << o.All();
    EXPECT_EQ(world.RequestsTo("/gateway/json.php"), 2u);
    EXPECT_EQ(o.CountOf(CheckVersionFailed), 0u) << o.All();
    EXPECT_EQ(o.DialogTexts(), std::vector<std::string>{kCheckVersionFail}) << o.All();
}

TEST(UpdateDialogTest, ConfirmingTheStoreDialogOpensTheStoreLink) {
    UpdateWorld world;
    auto s = world.InstalledWithUpdate();
    base::Json listed = base::Json::object();
    listed["file"] = "1to2.zip";
    world.WriteUpdateJson(2, base::Json::array({listed}), 100,
                          "https://store.example/brakmor?id=7");
    world.Fault("min_client=500");
    auto child = world.Start(s.installed, world.DialogProfile("store", R"(["confirm"])", "cancel"));
    const bool opened = WaitUntil([&] {
        for (const base::Json& e : ReadJournal(world.JournalFile()))
            if (Contains(base::DumpJson(e), "store.example/brakmor?id=7") &&
                e.value("kind", "") != "dialog")
                return true;
        return !child->Running();
    });
    child->Kill();
    const Outcome o = world.Finish(*child);
    EXPECT_TRUE(opened) << o.All();
    EXPECT_TRUE(JournalMentions(o, "https://store.example/brakmor?id=7")) << o.All();
    EXPECT_EQ(o.process.termSignal, SIGKILL) << "the application quit after opening the store:\n"
                                             << o.All();
    EXPECT_TRUE(Contains(o.err(), "[E] https://store.example/brakmor?id=7")) << o.All();
    EXPECT_EQ(o.Sequence(), std::vector<int>{UpdateClient}) << o.All();
    EXPECT_EQ(world.RequestsTo("/update/query.php"), 0u);
}

TEST(UpdateDialogTest, TheTerminalFollowsTheUpdate) {
    UpdateWorld world;
    auto s = world.InstalledWithUpdate(300000);
    const Outcome o = world.Run(s.installed, world.DialogProfile("cancel"));
    ASSERT_TRUE(o.process.Exited(0)) << o.All();
    const std::string& err = o.err();
    const std::vector<std::string> lines = {
        "\nChecking update\n", "\nDownloading resources", "100%",
        "\nDownloaded\n",      "\nPreparing resources",   "100.00%",
        "\nUpdate completed\n"};
    std::size_t at = 0;
    for (const std::string& line : lines) {
        const std::size_t found = err.find(line, at);
        ASSERT_NE(found, std::string::npos) << "\"" << line << "\" missing or out of order in\n"
                                            << err;
        at = found + 1;
    }
    EXPECT_TRUE(o.DialogTexts().empty()) << err;
}

}  // namespace
