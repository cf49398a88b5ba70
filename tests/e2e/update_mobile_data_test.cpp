// The whole program's mobile-data rule: a package of 100 MiB or more is held on the carrier
// network until the player agrees or Wi-Fi comes back; one byte less is fetched at once. The
// sizes are the announced ones (holes in the server's files), so nothing near 100 MiB is sent
// before a run is stopped.

#include <gtest/gtest.h>

#include <csignal>
#include <string>
#include <vector>

#include "e2e/update_world.h"

namespace {

using namespace updtest;

constexpr std::int64_t kThreshold = 104857600;

// The player's answer came before the first download attempt (logged with the package URL, the
// hashed and received byte counts and the total).
bool AnsweredBeforeTheFirstAttempt(const Outcome& o) {
    const std::size_t answer = o.err().find("\n[answer] ");
    const std::size_t attempt = o.err().find("/update/packages/big.zip 0 0 ");
    return answer != std::string::npos && attempt != std::string::npos && answer < attempt;
}

class UpdateMobileDataTest : public ::testing::Test {
  protected:
    // The installed package and one big package the server offers.
    fs::path Offer(std::int64_t size) {
        PackageSource v1;
        const fs::path installed = world.Build(v1, "v1");
        world.Offer(2, {world.SparseArchive("big.zip", size)});
        return installed;
    }
    // Runs until the package is asked for (or the run ends), then stops the run.
    Outcome RunUntilFetched(const fs::path& installed, const fs::path& profile,
                            const std::vector<std::string>& extra = {}) {
        auto child = world.Start(installed, profile, UpdateWorld::kFrames, extra);
        WaitUntil([&] { return world.PackageRequests("big.zip") > 0 || !child->Running(); },
                  std::chrono::seconds(90));
        child->Kill();
        fetched = world.PackageRequests("big.zip") > 0;
        return world.Finish(*child);
    }

    UpdateWorld world;
    bool fetched = false;
};

TEST_F(UpdateMobileDataTest, APackageOfExactly100MiBIsHeldOnTheCarrierNetwork) {
    const fs::path installed = Offer(kThreshold);
    const Outcome o =
        world.Run(installed, world.DialogProfile("carrier-cancel", "[]", "cancel",
                                                 R"("internetReachability": "carrier")"));
    EXPECT_FALSE(o.process.timedOut) << o.All();
    EXPECT_GT(o.process.exitCode, 0) << o.All();
    EXPECT_TRUE(Contains(o.err(), kUseMobileData) || Contains(o.out(), kUseMobileData)) << o.All();
    EXPECT_GE(o.CountOf(DownloadUseMobileData), 1u) << o.All();
    EXPECT_EQ(o.CountOf(Download), 0u) << o.All();
    EXPECT_EQ(world.PackageRequests("big.zip"), 0u);
    EXPECT_FALSE(fs::exists(world.Data() / "big.zip"));
    bool asked = false;
    for (const std::string& t : o.DialogTexts()) asked = asked || t == kUseMobileData;
    EXPECT_TRUE(asked) << o.All();
}

TEST_F(UpdateMobileDataTest, OneByteLessIsFetchedAtOnce) {
    const fs::path installed = Offer(kThreshold - 1);
    const Outcome o = RunUntilFetched(
        installed,
        world.DialogProfile("carrier", "[]", "cancel", R"("internetReachability": "carrier")"));
    EXPECT_TRUE(fetched) << o.All();
    EXPECT_EQ(world.PackageRequests("big.zip"), 1u) << o.All();
    EXPECT_EQ(o.CountOf(DownloadUseMobileData), 0u) << o.All();
    EXPECT_FALSE(Contains(o.err(), kUseMobileData)) << o.All();
}

TEST_F(UpdateMobileDataTest, OnWifiEvenAHugePackageIsFetchedAtOnce) {
    const fs::path installed = Offer(kThreshold + 1);
    const Outcome o = RunUntilFetched(
        installed,
        world.DialogProfile("wifi", "[]", "cancel", R"("internetReachability": "wifi")"));
    EXPECT_TRUE(fetched) << o.All();
    EXPECT_EQ(o.CountOf(DownloadUseMobileData), 0u) << o.All();
}

TEST_F(UpdateMobileDataTest, ThePlayersConsentReleasesTheHold) {
    const fs::path installed = Offer(kThreshold);
    const Outcome o = RunUntilFetched(
        installed, world.DialogProfile(
                       "consent", R"([{"match": "WIFI", "answer": "confirm", "repeat": true}])",
                       "cancel", R"("internetReachability": "carrier")"));
    EXPECT_TRUE(fetched) << o.All();
    EXPECT_GE(o.CountOf(DownloadUseMobileData), 1u) << o.All();
    EXPECT_EQ(o.CountOf(DownloadUseWifi), 0u) << o.All();
    EXPECT_TRUE(AnsweredBeforeTheFirstAttempt(o)) << o.All();
}

// Wi-Fi comes back while the hold's dialog waits for the player, who is at the terminal and
// does not answer: the hold ends by itself, once. This run keeps real time, so the network
// change lands seconds after the hold began (on the virtual clock frames spin far faster than
// the network answers).
TEST_F(UpdateMobileDataTest, MovingToWifiDuringAHoldResumesTheDownload) {
    const fs::path installed = Offer(kThreshold);
    const fs::path profile = world.Profile("to-wifi", R"({
        "internetReachability": "carrier",
        "timeline": [{"at": 3, "reachability": "wifi"}],
        "dialogs": {"answers": [], "default": "cancel", "terminal": true}
    })");
    std::vector<std::string> args =
        world.Args(installed, profile, UpdateWorld::kFrames, {"--fps", "60"});
    for (std::size_t i = 0; i + 1 < args.size(); ++i)
        if (args[i] == "--fixed-dt")
            args.erase(args.begin() + static_cast<long>(i),
                       args.begin() + static_cast<long>(i) + 2);
    auto child = world.StartWith(args, true);
    WaitUntil([&] { return world.PackageRequests("big.zip") > 0 || !child->Running(); },
              std::chrono::seconds(60));
    child->Kill();
    fetched = world.PackageRequests("big.zip") > 0;
    const Outcome o = world.Finish(*child);
    EXPECT_TRUE(fetched) << o.All();
    const auto seq = o.Sequence();
    const std::vector<int> expected = {CheckVersion, DownloadUseMobileData, DownloadUseWifi};
    ASSERT_GE(seq.size(), 3u) << o.All();
    EXPECT_EQ(std::vector<int>(seq.begin(), seq.begin() + 3), expected) << o.All();
    EXPECT_EQ(o.CountOf(DownloadUseWifi), 1u) << o.All();
    EXPECT_EQ(world.PackageRequests("big.zip"), 1u);
    EXPECT_EQ(o.AnswersPressed(), 0u) << o.All();
    EXPECT_FALSE(o.Entries("reachability", "Application").empty()) << o.All();
}

// The player at the terminal never answers the hold's question (asked again every frame) and
// stops the application instead: it quits cleanly, without having fetched anything.
TEST_F(UpdateMobileDataTest, StoppingTheApplicationDuringAHoldQuitsCleanly) {
    const fs::path installed = Offer(kThreshold);
    const fs::path profile = world.Profile(
        "unanswered",
        R"({"internetReachability": "carrier", "dialogs": {"default": "cancel", "terminal": true}})");
    auto child = world.Start(installed, profile, UpdateWorld::kFrames, {}, true);
    const bool held =
        WaitUntil([&] { return Contains(child->OutSoFar(), "UPDMSG 5 ") || !child->Running(); });
    child->Signal(SIGTERM);
    const Outcome o = world.Finish(*child, std::chrono::seconds(30));
    ASSERT_TRUE(held) << o.All();
    EXPECT_TRUE(o.process.Exited(0)) << o.All();
    EXPECT_TRUE(Contains(o.err(), "Interrupted: quitting")) << o.All();
    EXPECT_EQ(o.AnswersPressed(), 0u) << o.All();
    EXPECT_EQ(world.PackageRequests("big.zip"), 0u);
}

// One confirm from the player is enough, although the hold puts its question up again on
// every frame until the answer lands.
TEST_F(UpdateMobileDataTest, ASingleConfirmReleasesTheHold) {
    const fs::path installed = Offer(kThreshold);
    const Outcome o =
        RunUntilFetched(installed, world.DialogProfile("one-confirm", R"(["confirm"])", "cancel",
                                                       R"("internetReachability": "carrier")"));
    EXPECT_TRUE(fetched) << o.All();
    EXPECT_EQ(o.AnswersPressed(), 1u) << o.All();
    EXPECT_TRUE(AnsweredBeforeTheFirstAttempt(o)) << o.All();
}

}  // namespace
