// The whole program fetching resource packages from the development server: a cut connection
// is retried and resumed, a dead one ends the package after five new attempts, a bad checksum
// or a bad archive throws the archive away, a partial archive survives a restart, a complete
// one is used without asking the server, and stale downloaded data is wiped at start.

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <ostream>
#include <string>
#include <vector>

#include "e2e/update_world.h"

namespace {

using namespace updtest;

// The received byte counts of the Download messages, in order.
std::vector<std::int64_t> Received(const Outcome& o) {
    std::vector<std::int64_t> out;
    for (const UpdMsg& m : o.messages)
        if (m.e == Download && m.param.size() == 2) out.push_back(std::stoll(m.param[0]));
    return out;
}

bool NeverGoesBack(const std::vector<std::int64_t>& v) {
    for (std::size_t i = 1; i < v.size(); ++i)
        if (v[i] < v[i - 1]) return false;
    return true;
}

// Indexes of the dialog texts that contain `part`.
std::vector<std::size_t> DialogsWith(const Outcome& o, const std::string& part) {
    std::vector<std::size_t> at;
    const auto texts = o.DialogTexts();
    for (std::size_t i = 0; i < texts.size(); ++i)
        if (Contains(texts[i], part)) at.push_back(i);
    return at;
}

void ExpectApplied(const UpdateWorld& world, const UpdateWorld::OneStep& s, const Outcome& o) {
    EXPECT_TRUE(o.process.Exited(0)) << o.All();
    EXPECT_TRUE(o.RanMain(2)) << o.All();
    EXPECT_EQ(testsupport::ReadFile(world.Data() / "res" / "version.txt"), "2");
    ASSERT_TRUE(fs::exists(world.Data() / "res" / "filler.bin")) << o.All();
    EXPECT_EQ(testsupport::ReadFile(world.Data() / "res" / "filler.bin"),
              testsupport::ReadFile(s.next / "assets" / "data" / "res" / "filler.bin"));
    EXPECT_FALSE(fs::exists(world.Data() / s.patch.file));
}

// A package given up on: the archive is gone, the version file untouched, the player was told.
void ExpectGivenUp(const UpdateWorld& world, const Outcome& o, const std::string& file,
                   const std::string& code) {
    EXPECT_FALSE(o.process.timedOut) << o.All();
    EXPECT_GT(o.process.exitCode, 0) << o.All();
    EXPECT_FALSE(o.RanMain(1) || o.RanMain(2)) << o.All();
    const std::string text = std::string(kDownloadError) + code;
    EXPECT_TRUE(Contains(o.err(), text) || Contains(o.out(), text)) << "no \"" << text << "\" in\n"
                                                                    << o.All();
    EXPECT_FALSE(DialogsWith(o, text).empty()) << o.All();
    EXPECT_FALSE(fs::exists(world.Data() / file));
    EXPECT_FALSE(fs::exists(world.Data() / "res" / "version.txt"));
    EXPECT_EQ(o.CountOf(Finish), 0u) << o.All();
}

class UpdateDownloadTest : public ::testing::Test {
  protected:
    UpdateWorld world;
};

TEST_F(UpdateDownloadTest, ACutConnectionIsRetriedFromWhereItStopped) {
    auto s = world.InstalledWithUpdate(50000);
    ASSERT_GT(s.patch.size, 50000);
    world.Fault("cut_after=30000");
    const Outcome o = world.Run(s.installed, world.DialogProfile("cancel"));
    ExpectApplied(world, s, o);
    EXPECT_EQ(world.PackageRequests("1to2.zip"), 2u);
    const auto received = Received(o);
    EXPECT_TRUE(NeverGoesBack(received)) << o.All();
    ASSERT_FALSE(received.empty());
    EXPECT_EQ(received.back(), s.patch.size);
    // The second attempt began where the cut left the file: its first report repeats the
    // count the first attempt ended with.
    bool resumed = false;
    for (std::size_t i = 1; i < received.size(); ++i)
        resumed =
            resumed || (received[i] == received[i - 1] && received[i] > 0 && received[i] <= 30000);
    EXPECT_TRUE(resumed) << o.All();
    EXPECT_EQ(o.CountOf(DownloadFailed) + o.CountOf(ZipError), 0u) << o.All();
}

TEST_F(UpdateDownloadTest, SixFailedAttemptsInARowEndThePackage) {
    auto s = world.InstalledWithUpdate(2000);
    world.Fault("package_status=500");
    const Outcome o = world.Run(s.installed, world.DialogProfile("cancel"));
    ExpectGivenUp(world, o, "1to2.zip", "[301]");
    EXPECT_EQ(world.PackageRequests("1to2.zip"), 6u);
    const std::vector<int> tail = {DownloadFailed, ZipError};
    const auto seq = o.Sequence();
    ASSERT_GE(seq.size(), 2u) << o.All();
    EXPECT_EQ(std::vector<int>(seq.end() - 2, seq.end()), tail) << o.All();
    EXPECT_EQ(o.FirstParam(DownloadFailed), std::vector<std::string>{"1to2.zip"});
    EXPECT_EQ(o.FirstParam(ZipError), std::vector<std::string>{"1to2.zip"});
    EXPECT_TRUE(Contains(o.err(), "download md5 error")) << o.All();
    // "[300]" was put up first and then replaced by the "[301]" text, which the player answered.
    const auto t300 = DialogsWith(o, std::string(kDownloadError) + "[300]");
    const auto t301 = DialogsWith(o, std::string(kDownloadError) + "[301]");
    ASSERT_FALSE(t300.empty()) << o.All();
    ASSERT_FALSE(t301.empty()) << o.All();
    EXPECT_LT(t300.front(), t301.front());
}

TEST_F(UpdateDownloadTest, DataAfterFourFailedAttemptsStartsTheCountAgain) {
    auto s = world.InstalledWithUpdate(30000);
    world.Fault("package_status=500");
    auto child = world.Start(s.installed, world.DialogProfile("cancel"));
    // Attempts 1-4 fail without data, the fifth brings some before it breaks, the sixth fails
    // again: counted from the first failure that would be the sixth in a row.
    // Attempt n has had its answer before the switches change for the next one.
    auto after = [&](std::size_t n, const std::string& faults) {
        ASSERT_TRUE(WaitUntil([&] {
            return world.AnsweredPackageRequests("1to2.zip") >= n || !child->Running();
        })) << "attempt "
            << n << " never came";
        world.Fault(faults);
    };
    after(4, "package_status=0&cut_after=10000");
    after(5, "cut_after=0&package_status=500");
    after(6, "package_status=0");
    const Outcome o = world.Finish(*child);
    ExpectApplied(world, s, o);
    EXPECT_EQ(world.PackageRequests("1to2.zip"), 7u);
    EXPECT_EQ(o.CountOf(DownloadFailed), 0u) << o.All();
    EXPECT_EQ(o.CountOf(ZipError), 0u) << o.All();
    const auto received = Received(o);
    // Some data came through on the fifth attempt.
    EXPECT_NE(std::find_if(received.begin(), received.end(),
                           [](std::int64_t n) { return n > 0 && n <= 10000; }),
              received.end())
        << o.All();
}

struct ChecksumCase {
    const char* name;
    const char* md5;
};
void PrintTo(const ChecksumCase& c, std::ostream* os) {
    *os << c.name;
}

class ChecksumTest : public ::testing::TestWithParam<ChecksumCase> {};

TEST_P(ChecksumTest, AnArchiveThatDoesNotMatchIsThrownAway) {
    UpdateWorld world;
    auto s = world.InstalledWithUpdate(2000);
    world.Fault(std::string("md5=") + GetParam().md5);
    const Outcome o = world.Run(s.installed, world.DialogProfile("cancel"));
    ExpectGivenUp(world, o, "1to2.zip", "[301]");
    EXPECT_EQ(world.PackageRequests("1to2.zip"), 1u);
    const std::vector<int> expected = {CheckVersion, Download, DownloadSucc, ZipError};
    EXPECT_EQ(o.Sequence(), expected) << o.All();
    EXPECT_TRUE(Contains(o.err(), "[E] download md5 error")) << o.All();
    EXPECT_FALSE(fs::exists(world.Data() / "lua64"));
    EXPECT_FALSE(fs::exists(world.Data() / "res" / "filler.bin"));
}

INSTANTIATE_TEST_SUITE_P(Rows, ChecksumTest,
                         ::testing::Values(ChecksumCase{"Wrong", "wrong"},
                                           // The right digest in capitals is still no match.
                                           ChecksumCase{"UpperCase", "upper"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(UpdateDownloadTest, AnArchiveThatCannotBeUnpackedIsThrownAway) {
    PackageSource v1;
    const fs::path installed = world.Build(v1, "v1");
    auto bad = world.RawArchive("1to2.zip", NoiseBytes(6000, 7));
    world.Offer(2, {bad});
    const Outcome o = world.Run(installed, world.DialogProfile("cancel"));
    ExpectGivenUp(world, o, "1to2.zip", "[302]");
    const auto seq = o.Sequence();
    ASSERT_FALSE(seq.empty());
    EXPECT_EQ(seq.back(), UnzipFailed) << o.All();
    EXPECT_EQ(o.CountOf(DownloadSucc), 1u) << o.All();
    EXPECT_EQ(o.LastParam(UnzipFailed), std::vector<std::string>{"1to2.zip"});
}

// The scripts stop a download by clearing VersionManager.running: the partial archive goes and
// the package ends like one that failed its checksum.
TEST_F(UpdateDownloadTest, ADownloadTheScriptsStopIsThrownAway) {
    PackageSource source;
    source.scripts["config.lua"] = std::string(UpdateWorld::kConfigLua) + R"LUA(
local report = EVTM.dispatch
function EVTM.dispatch(key, msg)
    report(key, msg)
    if key == "ui_on_versionupdate_message" and msg.e == Message.Download and msg.param[1] > 0 and not stopped then
        stopped = true
        VersionManager.running = false
    end
end
)LUA";
    auto s = world.InstalledWithUpdate(300000, source);
    world.Fault("throttle_bps=200000");
    const Outcome o = world.Run(s.installed, world.DialogProfile("cancel"));
    ExpectGivenUp(world, o, "1to2.zip", "[301]");
    EXPECT_EQ(world.PackageRequests("1to2.zip"), 1u);
    EXPECT_EQ(o.LastMessage(), ZipError) << o.All();
    EXPECT_EQ(o.CountOf(DownloadSucc) + o.CountOf(DownloadFailed), 0u) << o.All();
    EXPECT_TRUE(Contains(o.err(), "[E] download md5 error")) << o.All();
    const auto received = Received(o);
    ASSERT_FALSE(received.empty());
    EXPECT_LT(received.back(), s.patch.size) << o.All();
}

TEST_F(UpdateDownloadTest, APartialArchiveIsResumedAfterARestart) {
    auto s = world.InstalledWithUpdate(50000);
    world.Fault("cut_after=30000");
    const fs::path archive = world.Data() / "1to2.zip";
    {
        auto child = world.Start(s.installed, world.DialogProfile("cancel"), UpdateWorld::kFrames,
                                 {"--pref", "ForceUpdate114=1"});
        // After the cut the attempt's failure is logged and the job waits before its next
        // attempt: the application is killed there.
        const bool cut = WaitUntil([&] {
            const std::string err = child->ErrSoFar();
            const std::size_t started = err.find("UpdatePackage  1to2.zip");
            return (started != std::string::npos &&
                    err.find("[E]", started) != std::string::npos) ||
                   !child->Running();
        });
        child->Kill();
        const Outcome first = world.Finish(*child);
        ASSERT_TRUE(cut) << first.All();
        ASSERT_EQ(first.process.termSignal, SIGKILL) << first.All();
    }
    ASSERT_TRUE(fs::exists(archive));
    const auto partial = static_cast<std::int64_t>(fs::file_size(archive));
    ASSERT_GT(partial, 0);
    ASSERT_LE(partial, 30000);
    ASSERT_EQ(world.PackageRequests("1to2.zip"), 1u);

    // Exactly the rest fits through before the next cut, so a resumed download needs one
    // request while one that started over would need more.
    const std::int64_t rest = s.patch.size - partial;
    world.Fault("cut_after=" + std::to_string(rest));
    const Outcome o = world.Run(s.installed, world.DialogProfile("cancel"), UpdateWorld::kFrames,
                                {"--pref", "ForceUpdate114=1"});
    ExpectApplied(world, s, o);
    EXPECT_EQ(world.PackageRanges("1to2.zip"),
              (std::vector<std::string>{"", "bytes=" + std::to_string(partial) + "-"}))
        << o.All();
    const auto received = Received(o);
    ASSERT_FALSE(received.empty()) << o.All();
    EXPECT_EQ(received.front(), partial) << o.All();
    EXPECT_EQ(received.back(), s.patch.size) << o.All();
    EXPECT_TRUE(NeverGoesBack(received)) << o.All();
    EXPECT_EQ(o.CountOf(ZipError), 0u) << o.All();
}

TEST_F(UpdateDownloadTest, ACompleteArchiveOnDiskIsUsedWithoutAskingTheServer) {
    auto s = world.InstalledWithUpdate(20000);
    fs::create_directories(world.Data());
    fs::copy_file(s.patch.path, world.Data() / "1to2.zip");
    testsupport::WriteFile(world.Data() / "old.zip", "an archive the list does not name");
    const Outcome o = world.Run(s.installed, world.DialogProfile("cancel"), UpdateWorld::kFrames,
                                {"--pref", "ForceUpdate114=1"});
    ExpectApplied(world, s, o);
    EXPECT_EQ(world.PackageRequests("1to2.zip"), 0u);
    EXPECT_FALSE(fs::exists(world.Data() / "old.zip"));
    const std::string size = std::to_string(s.patch.size);
    EXPECT_EQ(o.FirstParam(Download), (std::vector<std::string>{size, size})) << o.All();
    EXPECT_EQ(o.CountOf(DownloadSucc), 1u);
}

TEST_F(UpdateDownloadTest, AnArchiveLongerThanAnnouncedIsACheckumFailure) {
    auto s = world.InstalledWithUpdate(5000);
    fs::create_directories(world.Data());
    testsupport::WriteFile(world.Data() / "1to2.zip",
                           testsupport::ReadFile(s.patch.path) + "trailing");
    const Outcome o = world.Run(s.installed, world.DialogProfile("cancel"), UpdateWorld::kFrames,
                                {"--pref", "ForceUpdate114=1"});
    ExpectGivenUp(world, o, "1to2.zip", "[301]");
    EXPECT_EQ(world.PackageRequests("1to2.zip"), 0u);
    EXPECT_EQ(o.LastMessage(), ZipError) << o.All();
}

// Downloaded data older than the installed package (or kept from before the one-time clean-up)
// is wiped before the check, so the package's own resources are used.
struct StaleCase {
    const char* name;
    int dataVersion;   // res/version.txt of the downloaded data
    bool cleanUpDone;  // "ForceUpdate114" already 1
    bool wiped;
};
void PrintTo(const StaleCase& c, std::ostream* os) {
    *os << c.name;
}

class StaleDataTest : public ::testing::TestWithParam<StaleCase> {};

TEST_P(StaleDataTest, IsWipedOnlyWhenOlderThanThePackage) {
    const StaleCase& c = GetParam();
    UpdateWorld world;
    PackageSource source;
    source.version = 2;
    const fs::path installed = world.Build(source, "v2");
    world.WriteUpdateJson(2, base::Json::array());
    testsupport::WriteFile(world.Data() / "res" / "version.txt", std::to_string(c.dataVersion));
    testsupport::WriteFile(world.Data() / "lua64" / "main.lua",
                           "function Main() print('UPDTEST main v99') Application.Quit() end\n");
    testsupport::WriteFile(world.Files() / "plain.txt", "a plain file");
    testsupport::WriteFile(world.Files() / "saves" / "slot1", "another directory");
    testsupport::WriteFile(world.Files() / "x-assetbundle-cache" / "b", "a bundle cache");
    std::vector<std::string> extra = {"--pref", "data_version_lua=7", "--pref", "ResComplete=1"};
    if (c.cleanUpDone) extra.insert(extra.end(), {"--pref", "ForceUpdate114=1"});

    const Outcome o =
        world.Run(installed, world.DialogProfile("cancel"), UpdateWorld::kFrames, extra);
    ASSERT_TRUE(o.process.Exited(0)) << o.All();
    auto settings = world.Settings();
    EXPECT_TRUE(fs::exists(world.Files() / "saves" / "slot1"));
    if (c.wiped) {
        EXPECT_TRUE(o.RanMain(2)) << o.All();
        EXPECT_FALSE(fs::exists(world.Data()));
        EXPECT_FALSE(fs::exists(world.Files() / "plain.txt"));
        EXPECT_FALSE(fs::exists(world.Files() / "x-assetbundle-cache"));
        EXPECT_EQ(settings->GetInt("data_version_lua", -1), 0);
        EXPECT_EQ(settings->GetInt("ResComplete", -1), 0);
        EXPECT_TRUE(Contains(o.err(), "local 2 server 2")) << o.All();
    } else {
        EXPECT_TRUE(o.RanMain(99)) << o.All();
        EXPECT_TRUE(fs::exists(world.Data() / "lua64" / "main.lua"));
        EXPECT_TRUE(fs::exists(world.Files() / "plain.txt"));
        EXPECT_EQ(settings->GetInt("data_version_lua", -1), 7);
        EXPECT_EQ(settings->GetInt("ResComplete", -1), 1);
    }
    EXPECT_EQ(settings->GetInt("ForceUpdate114", -1), 1);
}

INSTANTIATE_TEST_SUITE_P(Rows, StaleDataTest,
                         ::testing::Values(StaleCase{"OlderThanPackage", 1, true, true},
                                           StaleCase{"SameAsPackage", 2, true, false},
                                           StaleCase{"NewerThanPackage", 3, true, false},
                                           StaleCase{"BeforeTheOneTimeCleanUp", 2, false, true}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
