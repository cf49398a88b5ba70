// The whole program's version check against the development server: each outcome of the
// check (it failed, the client must be updated, nothing to do, resources to fetch), the
// answers a server must not be trusted with, and what each leaves on disk and in the store.

#include <gtest/gtest.h>

#include <ostream>
#include <regex>
#include <string>
#include <vector>

#include "e2e/update_world.h"

namespace {

using namespace updtest;

// A run ended by a cancelled dialog: a clean non-zero exit naming the dialog's text.
void ExpectCancelledWith(const Outcome& o, const std::string& text) {
    // A time-out, death by a signal and a zero exit code are checked apart, so a failure tells
    // which of them happened. The text may be on either stream.
    EXPECT_FALSE(o.process.timedOut) << o.All();
    EXPECT_EQ(o.process.termSignal, 0) << o.All();
    EXPECT_GT(o.process.exitCode, 0) << o.All();
    EXPECT_TRUE(Contains(o.err(), text) || Contains(o.out(), text)) << "no \"" << text << "\" in\n"
                                                                    << o.All();
}

class UpdateCheckTest : public ::testing::Test {
  protected:
    UpdateWorld world;
};

TEST_F(UpdateCheckTest, AnnouncedNewerResourcesAreDownloadedAppliedAndRecorded) {
    auto s = world.InstalledWithUpdate(4000);
    // With cancel as the answer to dialogs, a failure on the way would end the run with a non-zero
    // code instead of waiting for a player.
    const Outcome o = world.Run(s.installed, world.DialogProfile("cancel"));
    ASSERT_TRUE(o.process.Exited(0)) << o.All();
    // The scripts must start after the update, with version 2; a start of version 1 first would
    // mean that they did not wait for it.
    EXPECT_TRUE(o.RanMain(2)) << o.All();
    EXPECT_FALSE(o.RanMain(1)) << o.All();

    // Download stands here once although several such messages arrive, as the first and last
    // parameters below differ: Sequence joins repeats of the same message.
    const std::vector<int> expected = {CheckVersion, Download, DownloadSucc, Unzip, Finish};
    EXPECT_EQ(o.Sequence(), expected) << o.All();
    EXPECT_EQ(o.FirstParam(DownloadSucc), std::vector<std::string>{"1to2.zip"});
    const std::string size = std::to_string(s.patch.size);
    // The parameters are the bytes done and the total, so progress runs from 0 of size to size of
    // size. Unzip reports a fraction instead and ends at 1.
    EXPECT_EQ(o.LastParam(Download), (std::vector<std::string>{size, size})) << o.All();
    EXPECT_EQ(o.FirstParam(Download), (std::vector<std::string>{"0", size})) << o.All();
    EXPECT_EQ(o.LastParam(Unzip), std::vector<std::string>{"1"}) << o.All();

    EXPECT_TRUE(Contains(o.err(), "local 1 server 2")) << o.All();
    EXPECT_TRUE(Contains(o.err(), "UpdatePackage  1to2.zip")) << o.All();
    // The log file tells the update's milestones as the terminal shows them, and a line of our
    // own is never a bare value.
    const std::string log = testsupport::ReadFile(world.Home() / "logs" / "brakmor.log");
    // These are looked up independently of each other, so the loop proves that the milestones are
    // present, not their order.
    for (const char* milestone :
         {"[I] Checking update\n", "[I] Downloading resources [", "[I] Downloaded\n",
          "[I] MD5 check passed: 1to2.zip ", "[I] Preparing resources [", "[I] Update completed\n",
          "[I] Update completed: resource version 2\n"})
        EXPECT_TRUE(Contains(log, milestone)) << milestone << " in\n" << log;
    // Matches a log line whose whole text is true, false or an integer, such as "[I] 42".
    EXPECT_FALSE(std::regex_search(log, std::regex(R"(\[I\] (true|false|-?\d+)\n)"))) << log;
    // The version number alone could be written without the data, so the filler is compared with
    // the new package's as well.
    EXPECT_EQ(testsupport::ReadFile(world.Data() / "res" / "version.txt"), "2");
    EXPECT_EQ(testsupport::ReadFile(world.Data() / "res" / "filler.bin"),
              testsupport::ReadFile(s.next / "assets" / "data" / "res" / "filler.bin"));
    // The archive is removed from the data directory once it has been applied.
    EXPECT_FALSE(fs::exists(world.Data() / "1to2.zip"));
    EXPECT_EQ(world.PackageRequests("1to2.zip"), 1u);
    auto settings = world.Settings();
    // The -1 is what GetInt gives for a key that was not written, so a 1 shows that the run stored
    // the mark.
    EXPECT_EQ(settings->GetInt("ResComplete", -1), 1);
    EXPECT_EQ(settings->GetInt("ForceUpdate114", -1), 1);
    EXPECT_TRUE(fs::exists(world.Files() / "test.txt"));

    // The next start finds the resources current and fetches nothing.
    const Outcome again = world.Run(s.installed, world.DialogProfile("cancel"));
    // The same package, still at version 1, is started again. The local version is now 2 because
    // the data directory holds the updated resources, so the server's 2 is not newer and the
    // archive's request count stays at 1.
    ASSERT_TRUE(again.process.Exited(0)) << again.All();
    EXPECT_TRUE(again.RanMain(2)) << again.All();
    EXPECT_EQ(again.Sequence(), std::vector<int>{CheckVersion}) << again.All();
    EXPECT_TRUE(Contains(again.err(), "local 2 server 2")) << again.All();
    EXPECT_EQ(world.PackageRequests("1to2.zip"), 1u);
}

TEST_F(UpdateCheckTest, PackagesOfTheListAreAppliedInOrder) {
    PackageSource v1;
    const fs::path p1 = world.Build(v1, "v1");
    PackageSource v2;
    v2.version = 2;
    v2.fillerBytes = 3000;
    v2.fillerSeed = 2;
    const fs::path p2 = world.Build(v2, "v2");
    // v3 copies v2 and changes the version and the filler seed, so the content differs at equal
    // size and a skipped second package would show in the filler.
    PackageSource v3 = v2;
    v3.version = 3;
    v3.fillerSeed = 3;
    const fs::path p3 = world.Build(v3, "v3");
    // Each patch is made between neighbouring versions, so 2to3.zip belongs on top of what
    // 1to2.zip leaves. The installed version 1 needs both.
    auto a = world.Patch(p1, p2, "1to2.zip");
    auto b = world.Patch(p2, p3, "2to3.zip");
    world.Offer(3, {a, b});

    const Outcome o = world.Run(p1, world.DialogProfile("cancel"));
    ASSERT_TRUE(o.process.Exited(0)) << o.All();
    EXPECT_TRUE(o.RanMain(3)) << o.All();
    // Collects the archive name from every DownloadSucc message, in order of arrival.
    std::vector<std::string> succeeded;
    for (const UpdMsg& m : o.messages)
        if (m.e == DownloadSucc && !m.param.empty()) succeeded.push_back(m.param[0]);
    EXPECT_EQ(succeeded, (std::vector<std::string>{"1to2.zip", "2to3.zip"})) << o.All();
    // Finish belongs to the list as a whole: two archives, one Finish, and nothing after it.
    EXPECT_EQ(o.CountOf(Finish), 1u);
    EXPECT_EQ(o.LastMessage(), Finish);
    EXPECT_EQ(testsupport::ReadFile(world.Data() / "res" / "version.txt"), "3");
    EXPECT_EQ(testsupport::ReadFile(world.Data() / "res" / "filler.bin"),
              testsupport::ReadFile(p3 / "assets" / "data" / "res" / "filler.bin"));
}

struct NoUpdateCase {
    const char* name;
    int installed;      // the installed package's resource version
    int announced;      // the server's current version
    bool offerPackage;  // update.json lists a package for clients below `announced`
    int resComplete;    // "ResComplete" afterwards (-1: never written)
};
// GoogleTest finds this by argument-dependent lookup and prints the row's name in a failure
// message instead of the bytes of the struct.
void PrintTo(const NoUpdateCase& c, std::ostream* os) {
    *os << c.name;
}

class NoUpdateTest : public ::testing::TestWithParam<NoUpdateCase> {};

TEST_P(NoUpdateTest, GoesStraightToTheScripts) {
    const NoUpdateCase& c = GetParam();
    UpdateWorld world;
    PackageSource source;
    source.version = c.installed;
    const fs::path pkg = world.Build(source, "installed");
    // In the InstalledIsCurrent row both packages have version 2, so an archive is on offer, yet
    // an up-to-date client must not request it.
    if (c.offerPackage) {
        PackageSource next;
        next.version = c.announced;
        const fs::path later = world.Build(next, "next");
        world.Offer(c.announced, {world.Patch(pkg, later, "next.zip")});
    } else {
        // An empty list: the server announces a version but has nothing to download.
        world.WriteUpdateJson(c.announced, base::Json::array());
    }
    const Outcome o = world.Run(pkg, world.DialogProfile("cancel"));
    ASSERT_TRUE(o.process.Exited(0)) << o.All();
    EXPECT_TRUE(o.RanMain(c.installed)) << o.All();
    EXPECT_EQ(o.Sequence(), std::vector<int>{CheckVersion}) << o.All();
    EXPECT_TRUE(Contains(
        o.err(), "local " + std::to_string(c.installed) + " server " + std::to_string(c.announced)))
        << o.All();
    // Rows without an offered package have no next.zip to request, so this check bites for
    // InstalledIsCurrent.
    EXPECT_EQ(world.PackageRequests("next.zip"), 0u);
    // The data directory gets no version file, not even in the row where the server is ahead (1
    // against 2); the scripts run from the installed resources.
    EXPECT_FALSE(fs::exists(world.Data() / "res" / "version.txt"));
    EXPECT_EQ(world.Settings()->GetInt("ResComplete", -1), c.resComplete);
    EXPECT_TRUE(o.DialogTexts().empty()) << o.All();
}

// The row's name becomes the end of the test's name, as in
// Rows/NoUpdateTest.GoesStraightToTheScripts/SameVersion. GoogleTest accepts only letters, digits
// and underscores there, and the names must be unique.
INSTANTIATE_TEST_SUITE_P(
    Rows, NoUpdateTest,
    ::testing::Values(NoUpdateCase{"SameVersion", 1, 1, false, -1},
                      NoUpdateCase{"InstalledIsCurrent", 2, 2, true, -1},
                      // A newer version with nothing to fetch still counts as current; the
                      // first-install mark is set since the installed version is 1.
                      NoUpdateCase{"NewerVersionEmptyList", 1, 2, false, 1}),
    [](const auto& info) { return std::string(info.param.name); });

struct CheckFailedCase {
    const char* name;
    const char* faults;               // dev server switches
    std::vector<std::string> inText;  // parts of CheckVersionFailed's text
    std::size_t queries;              // update queries the server saw
};
void PrintTo(const CheckFailedCase& c, std::ostream* os) {
    *os << c.name;
}

class CheckFailedTest : public ::testing::TestWithParam<CheckFailedCase> {};

TEST_P(CheckFailedTest, ReportsTheFailureAndQuitsWhenThePlayerCancels) {
    const CheckFailedCase& c = GetParam();
    UpdateWorld world;
    PackageSource source;
    const fs::path v1 = world.Build(source, "v1");
    PackageSource next = source;
    next.version = 2;
    // A real update is on offer, so without the fault this run would have something to fetch.
    world.Offer(2, {world.Patch(v1, world.Build(next, "v2"), "1to2.zip")});
    if (*c.faults) world.Fault(c.faults);
    // With a file in place, the comparison of the tree before and after can notice a deletion as
    // well as an addition.
    testsupport::WriteFile(world.Data() / "keep.txt", "kept");
    const auto before = UpdateWorld::Tree(world.Data());

    // ForceUpdate114 starts at 1, the value that the successful update above leaves behind.
    const Outcome o = world.Run(v1, world.DialogProfile("cancel"), UpdateWorld::kFrames,
                                {"--pref", "ForceUpdate114=1"});
    ExpectCancelledWith(o, kCheckVersionFail);
    EXPECT_FALSE(o.RanMain(1)) << o.All();
    // One failure message for the run: after the cancelled dialog the check is not started again.
    ASSERT_EQ(o.CountOf(CheckVersionFailed), 1u) << o.All();
    const UpdMsg& failed = *o.First(CheckVersionFailed);
    ASSERT_EQ(failed.param.size(), 1u) << o.All();
    for (const std::string& part : c.inText)
        EXPECT_TRUE(Contains(failed.param[0], part)) << part << " not in " << failed.param[0];
    EXPECT_EQ(o.LastMessage(), CheckVersionFailed) << o.All();
    EXPECT_EQ(world.RequestsTo("/update/query.php"), c.queries);
    EXPECT_EQ(world.PackageRequests("1to2.zip"), 0u);
    EXPECT_EQ(UpdateWorld::Tree(world.Data()), before);
    // The dialog showed the failure text after the built-in one.
    bool shown = false;
    // The dialog's text is the built-in one with the message's parameter directly behind it, so
    // the two are joined and compared in full.
    for (const std::string& text : o.DialogTexts())
        shown = shown || text == kCheckVersionFail + failed.param[0];
    EXPECT_TRUE(shown) << o.All();
}

// The client version is asked for first. If that request fails, the update query is not sent (0
// queries); if the query itself fails, it has been sent once and is not repeated without the
// player's consent.
INSTANTIATE_TEST_SUITE_P(
    Rows, CheckFailedTest,
    ::testing::Values(
        CheckFailedCase{"ClientVersionRequestFails",
                        "client_version_status=500",
                        {"/game/www/get_client_version.php?client=1 1 ", " 500 ",
                         "client version switched off"},
                        0},
        CheckFailedCase{
            "UpdateQueryFails",
            "query_status=503",
            {"/update/query.php?game=com.game.brakmor_lua&coreversion=1&cppversion=1&resversion=1 "
             "updateVersion ",
             " 503 ", "update query switched off"},
            1}),
    [](const auto& info) { return std::string(info.param.name); });

// A failed gateway request is the loading screen's to offer again; the check waits for it.
TEST_F(UpdateCheckTest, AnUnreachableGatewayIsOfferedAgainAndCancellingQuits) {
    // The address is part of the package, so it has to be set before Build. Nothing listens on the
    // closed port, so the connection fails without a time-out.
    PackageSource source;
    source.centerHost =
        "http://127.0.0.1:" + std::to_string(nettest::ClosedPort()) + "/gateway/json.php";
    const fs::path v1 = world.Build(source, "v1");
    const Outcome o = world.Run(v1, world.DialogProfile("cancel"));
    ExpectCancelledWith(o, kCheckVersionFail);
    // Just the built-in text is shown, without the details that a failed version check adds behind
    // it.
    EXPECT_EQ(o.DialogTexts(), std::vector<std::string>{kCheckVersionFail}) << o.All();
    EXPECT_FALSE(o.RanMain(1)) << o.All();
    // The check has not begun: no CheckVersion message was sent, and neither of its two requests
    // reached the server.
    EXPECT_EQ(o.CountOf(CheckVersion), 0u) << o.All();
    EXPECT_EQ(world.RequestsTo("/game/www/get_client_version.php"), 0u);
    EXPECT_EQ(world.RequestsTo("/update/query.php"), 0u);
}

TEST_F(UpdateCheckTest, AClientBelowTheMinimumIsSentToTheStore) {
    auto s = world.InstalledWithUpdate();
    // Together with the next test this pins the boundary. The client counts as 190: a minimum of
    // 191 turns it away, and 190 lets it run.
    world.Fault("min_client=191");
    const Outcome o = world.Run(s.installed, world.DialogProfile("cancel"));
    ExpectCancelledWith(o, kForceUpdate);
    EXPECT_FALSE(o.RanMain(1));
    // The client check comes before the resource check, so UpdateClient is the sole message and
    // the update query is not sent, although newer resources are on offer.
    EXPECT_EQ(o.Sequence(), std::vector<int>{UpdateClient}) << o.All();
    EXPECT_EQ(o.FirstParam(UpdateClient),
              std::vector<std::string>{"https://store.example/brakmor"});
    EXPECT_EQ(world.RequestsTo("/update/query.php"), 0u);
    // Cancelling the dialog must not open the link that the message carries.
    EXPECT_TRUE(o.Entries("app", "Application", "OpenURL").empty());
}

TEST_F(UpdateCheckTest, AClientAtTheMinimumMayRun) {
    auto s = world.InstalledWithUpdate();
    world.Fault("min_client=190");
    const Outcome o = world.Run(s.installed, world.DialogProfile("cancel"));
    ASSERT_TRUE(o.process.Exited(0)) << o.All();
    // Version 2 shows that the resource update still takes place after the client check has
    // passed.
    EXPECT_TRUE(o.RanMain(2)) << o.All();
    EXPECT_EQ(o.CountOf(UpdateClient), 0u);
}

TEST_F(UpdateCheckTest, AMinimumWrittenAsTextIsReadAsANumber) {
    auto s = world.InstalledWithUpdate();
    // The server sends the same minimum of 191, but as a string. It must lead to the same outcome
    // as the number does.
    world.Fault("client_version_answer=min_as_text&min_client=191");
    const Outcome o = world.Run(s.installed, world.DialogProfile("cancel"));
    ExpectCancelledWith(o, kForceUpdate);
    EXPECT_EQ(o.Sequence(), std::vector<int>{UpdateClient}) << o.All();
}

// Answers the client must not act on: each ends the pass with CheckVersionFailed, so the player
// can retry, and leaves the data directory as it was (a leftover archive included).
struct BadAnswerCase {
    const char* name;
    const char* faults;
};
void PrintTo(const BadAnswerCase& c, std::ostream* os) {
    *os << c.name;
}

class BadAnswerTest : public ::testing::TestWithParam<BadAnswerCase> {};

TEST_P(BadAnswerTest, EndsWithCheckVersionFailedAndTouchesNothing) {
    UpdateWorld world;
    auto s = world.InstalledWithUpdate();
    world.Fault(GetParam().faults);
    // The planted files give the run something to lose: a current version, an unrelated file and
    // an archive that the server's list does not name.
    testsupport::WriteFile(world.Data() / "res" / "version.txt", "1");
    testsupport::WriteFile(world.Data() / "keep.txt", "kept");
    testsupport::WriteFile(world.Data() / "stale.zip",
                           "not listed: deleted only by a scan that ran");
    // Both snapshots are taken after the files are planted and before the program starts, so a
    // difference afterwards is the program's doing.
    const auto before = UpdateWorld::Tree(world.Data());
    const auto filesBefore = UpdateWorld::Tree(world.Files());

    const Outcome o = world.Run(s.installed, world.DialogProfile("cancel"), UpdateWorld::kFrames,
                                {"--pref", "ForceUpdate114=1"});
    ExpectCancelledWith(o, kCheckVersionFail);
    EXPECT_FALSE(o.RanMain(1)) << o.All();
    EXPECT_EQ(o.LastMessage(), CheckVersionFailed) << o.All();
    EXPECT_EQ(o.CountOf(Download), 0u) << o.All();
    // The counts are unsigned, so the sum is 0 only if neither archive was requested.
    EXPECT_EQ(world.PackageRequests("1to2.zip") + world.PackageRequests("bad.zip"), 0u);
    EXPECT_EQ(UpdateWorld::Tree(world.Data()), before);
    // The comparison above covers the data directory alone; a name that leads out of it could put
    // its file in one of these places instead.
    EXPECT_FALSE(fs::exists(world.Files() / "x"));
    EXPECT_FALSE(fs::exists(world.Home() / "x"));
    // Only the storage probe's file may be new in the persistent data directory.
    auto filesAfter = UpdateWorld::Tree(world.Files());
    // Erasing a missing entry does nothing, so the comparison holds whether or not the probe ran.
    filesAfter.erase("test.txt");
    EXPECT_EQ(filesAfter, filesBefore);
}

// The first seven rows spoil the answer to the update query, the last two the answer to the client
// version request before it. The player sees the same failure either way.
INSTANTIATE_TEST_SUITE_P(
    Rows, BadAnswerTest,
    ::testing::Values(BadAnswerCase{"QueryNotJson", "update_answer=garbage"},
                      BadAnswerCase{"NoCurrent", "update_answer=no_current"},
                      BadAnswerCase{"NoResources", "update_answer=no_resources"},
                      BadAnswerCase{"NoHost", "update_answer=no_host"},
                      BadAnswerCase{"NegativeSize", "update_answer=negative_size"},
                      BadAnswerCase{"NameClimbsOut", "update_answer=escaping_name"},
                      BadAnswerCase{"AbsoluteName", "update_answer=absolute_name"},
                      BadAnswerCase{"ClientVersionNotJson", "client_version_answer=garbage"},
                      BadAnswerCase{"ClientVersionWithoutMin", "client_version_answer=no_min"}),
    [](const auto& info) { return std::string(info.param.name); });

// An update query answered with a mass of text that is no JSON: the log, the dialog and the quit
// message carry a line's worth of it and say how long it was, and an answer larger than any
// update answer can be is not read at all.
TEST_F(UpdateCheckTest, AHugeAnswerThatIsNoJsonIsCutInTheLogTheDialogAndStderr) {
    auto s = world.InstalledWithUpdate();
    // 200000 bytes are below the limit of 1048576, so that answer is read and then cut in the
    // messages, with its full length stated. 4 << 20 is 4194304 bytes, four times the limit, so
    // that one is refused for its size.
    struct Case {
        std::int64_t bytes;
        const char* said;
    } cases[] = {{200000, "...[cut, 200000 bytes in all]"},
                 {4 << 20, "larger than the limit of 1048576 bytes"}};
    for (const Case& c : cases) {
        // Both rounds use the same world, and this replaces the answer set for the round before.
        world.Fault("update_answer=huge_garbage&huge_bytes=" + std::to_string(c.bytes));
        const Outcome o = world.Run(s.installed, world.DialogProfile("cancel"));
        ExpectCancelledWith(o, c.said);
        const std::string log = testsupport::ReadFile(world.Home() / "logs" / "brakmor.log");
        // 20000 is a tenth of the smaller answer, so printing that answer in full even once would
        // break the bound. The log file is held to the same limit on its own.
        EXPECT_LT(o.err().size() + o.out().size(), 20000u) << c.bytes;
        EXPECT_LT(log.size(), 20000u) << c.bytes;
        EXPECT_FALSE(Contains(log, std::string(1000, 'x'))) << c.bytes;
    }
}

}  // namespace
