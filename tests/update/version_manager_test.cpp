// The version check against the development server: the decision rows (no update, newer
// version without packages, resource update, forced client update, leftover archives), the
// failure rows (client-version request, update query, gateway, download, checksum), every
// malformed answer ending the pass without touching the data directory, the start-up clean-up,
// the per-frame mobile-network rule, and what the scripts see of all of it.

#include "update/version_manager.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <string>
#include <vector>

#include "base/md5.h"
#include "bridge/lua_state.h"
#include "core/events_test_env.h"
#include "engine/engine_test_util.h"
#include "update/message_struct_lua.h"
#include "update/update_test_env.h"

namespace {

using namespace updatetest;
using shell::VersionInfo;
using shell::VersionManager;

// This script sets mainRan to true, whereas the one packed in kPackageV2 sets it to 2, so the
// value of mainRan tells which of the two ran.
const std::string kMainLua = "Main = function() mainRan = true end";

// Gives back the first line holding part as a whole, so a caller can search it further or print it
// on failure. No match gives an empty string, which the tests check with empty(), so part itself
// should not be empty.
std::string Contains(const std::vector<std::string>& lines, const std::string& part) {
    for (const auto& l : lines)
        if (l.find(part) != std::string::npos) return l;
    return {};
}

// startServer keeps its default of true. The files named here reach the content directory in
// UpdateEnv's constructor, before the server is started on it.
UpdateEnv::Options WithServer(std::string updateJson,
                              std::vector<std::pair<std::string, std::string>> packages = {}) {
    UpdateEnv::Options o;
    o.updateJson = std::move(updateJson);
    o.packages = std::move(packages);
    return o;
}

// A message without parameters, or whose first parameter is not text, gives an empty string, so a
// wrong message shows up as a failed comparison instead of an out-of-range access.
std::string FirstText(const MessageStruct& m) {
    return m.param.empty() ? std::string() : m.param[0].AsString().value_or("");
}

// Entry names are relative to the data directory: res/a.txt ends up as data/res/a.txt. The
// archive's size also serves as the expected total of the progress messages.
const std::string kPackageV2 =
    Zip({{"lua64/main.lua", "Main = function() mainRan = 2 end"}, {"res/a.txt", "A2"}});

// ---- decision rows -------------------------------------------------------------------------

TEST(VersionCheckDecisionTest, CurrentResourcesOrANewerVersionWithoutPackagesGoStraightToInit) {
    struct Case {
        int serverVersion;
        int resCompleteAfter;  // the store's value afterwards (-1: never written)
    };
    // With no version file the installed version is 1. Server version 1 is equal, so the store key
    // stays unwritten and Setting returns its default of -1. Server version 3 is newer but lists
    // no package, which still marks the resources complete with 1.
    for (const Case c : {Case{1, -1}, Case{3, 1}}) {
        UpdateEnv u(WithServer(R"({"resversion":)" + std::to_string(c.serverVersion) +
                               R"(,"MIN":100,"resources":[]})"));
        u.env.WriteScript("Main.lua", kMainLua);
        // The capture has to exist before the pass runs, because the line comparing the two
        // versions is logged during it.
        enginetest::LogCapture log;
        u.RunCheck();
        EXPECT_EQ(u.Kinds(), std::vector<Message>{Message::CheckVersion}) << c.serverVersion;
        EXPECT_EQ(VersionInfo::localPatchVer, 1) << "no version file anywhere counts as 1";
        EXPECT_EQ(VersionInfo::onlinePatchVer, c.serverVersion);
        EXPECT_FALSE(Contains(log.Messages(engine::LogType::Log),
                              "local 1 server " + std::to_string(c.serverVersion))
                         .empty());
        EXPECT_EQ(u.Setting(VersionManager::RES_COMPLETE_KEY), c.resCompleteAfter);
        // The change to ProcInit takes effect over the following frames, so the state is read only
        // after stepping some.
        u.env.Frames(3);
        EXPECT_EQ(u.StateName(), "ProcInit");
        // Nothing was unpacked, so no version is recorded, even when the server announces 3: the
        // installed version stays 1 and the next pass compares afresh.
        EXPECT_FALSE(fs::exists(u.DataDir() / "res" / "version.txt"));
    }
}

TEST(VersionCheckDecisionTest, ANewerVersionIsDownloadedVerifiedUnpackedAndRecorded) {
    // The data directory has no version file, which counts as 1, so the server's 2 is newer, and
    // with one package listed the whole path of download, checksum, unpacking and recording runs.
    UpdateEnv u(WithServer(R"({"resversion":2,"MIN":100,"resources":[{"file":"full2.zip"}]})",
                           {{"full2.zip", kPackageV2}}));
    u.env.WriteScript("Main.lua", kMainLua);
    u.RunCheck();
    const std::vector<Message> expected{Message::CheckVersion, Message::DownloadSucc,
                                        Message::Finish};
    EXPECT_EQ(u.Milestones(), expected);
    // Progress ends at the whole size.
    std::optional<MessageStruct> lastDownload;
    // The number of progress messages varies with timing, so the loop keeps overwriting and ends
    // with the last one. Its two parameters are the bytes received and the total, both equal to
    // the archive's size at the end.
    for (const auto& m : u.Messages())
        if (m.e == Message::Download) lastDownload = m;
    ASSERT_TRUE(lastDownload);
    EXPECT_EQ(lastDownload->param.at(0).AsInt(), static_cast<std::int64_t>(kPackageV2.size()));
    EXPECT_EQ(lastDownload->param.at(1).AsInt(), static_cast<std::int64_t>(kPackageV2.size()));
    EXPECT_EQ(testsupport::ReadFile(u.DataDir() / "res" / "version.txt"), "2");
    EXPECT_EQ(testsupport::ReadFile(u.DataDir() / "res" / "a.txt"), "A2");
    // The archive must be gone after unpacking, since one left in the data directory would make
    // the next pass treat it as an interrupted download.
    EXPECT_FALSE(fs::exists(u.DataDir() / "full2.zip"));
    EXPECT_EQ(u.Setting(VersionManager::RES_COMPLETE_KEY), 1);
    // UpdateEnv wrote an unused address as downLoadUrl, so finding the server's packages address
    // here shows that the pass replaced it.
    EXPECT_EQ(u.version->urlConfig()["downLoadUrl"], u.server->Service("packages"));
    u.env.Frames(3);
    EXPECT_EQ(u.StateName(), "ProcInit");
    // An assertion that stops the test, because the next line dereferences the Lua state.
    ASSERT_NE(u.lua->lua(), nullptr);
    // The script from WriteScript would leave true. A 2 shows that the copy unpacked into the data
    // directory takes precedence over the one in the package.
    EXPECT_EQ(u.lua->lua()->DoString<int>("return mainRan"), 2) << "the downloaded Main.lua runs";

    // A second pass finds the resources current and downloads nothing.
    u.ClearMessages();
    // version.txt now says 2, the same as the server, so the list is no longer a reason to
    // download.
    u.RunCheck();
    EXPECT_EQ(u.Kinds(), std::vector<Message>{Message::CheckVersion});
    EXPECT_EQ(VersionInfo::localPatchVer, 2);
}

TEST(VersionCheckDecisionTest, AClientBelowTheMinimumIsSentToTheStoreAndNoResourceCheckRuns) {
    UpdateEnv u(WithServer(
        R"({"resversion":2,"MIN":100,"URL":"https://store.example/brakmor","resources":[]})"));
    // The client's version is 190, set by ResetUpdateGlobals, which is below 191. The missing
    // CheckVersion message shows that the pass ends before the resource check, although the
    // server's resource version 2 is newer.
    u.Switch("min_client=191");
    auto h = u.RunCheck();
    ASSERT_EQ(u.Kinds(), std::vector<Message>{Message::UpdateClient});
    EXPECT_EQ(FirstText(u.Messages()[0]), "https://store.example/brakmor");
    EXPECT_NE(u.StateName(), "ProcInit");

    // At exactly the minimum the client may run.
    u.ClearMessages();
    // The comparison is strict: 190 is not below 190, so the pass goes on. Resource version 2
    // comes without packages, hence CheckVersion is the sole message.
    u.Switch("min_client=190");
    u.RunCheck();
    EXPECT_EQ(u.Kinds(), std::vector<Message>{Message::CheckVersion});
}

TEST(VersionCheckDecisionTest,
     ALeftoverArchiveOfAListedPackageStartsTheListThereAndOthersAreDeleted) {
    const std::string a = Zip({{"res/a.txt", "from a"}});
    const std::string b = Zip({{"res/b.txt", "from b"}});
    UpdateEnv u(
        WithServer(R"({"resversion":3,"MIN":100,"resources":[{"file":"a.zip"},{"file":"b.zip"}]})",
                   {{"a.zip", a}, {"b.zip", b}}));
    // An interrupted download of b (its first half), and an archive nothing lists.
    testsupport::WriteFile(u.DataDir() / "b.zip", b.substr(0, b.size() / 2));
    testsupport::WriteFile(u.DataDir() / "stray.zip", "old");
    testsupport::WriteFile(u.DataDir() / "keep.txt", "not an archive");
    u.RunCheck();
    std::vector<std::string> succeeded;
    for (const auto& m : u.Messages())
        if (m.e == Message::DownloadSucc) succeeded.push_back(FirstText(m));
    // The list is a.zip, then b.zip. The leftover b.zip marks where the interrupted run had got
    // to, so the work starts at b.zip and a.zip is skipped, which is why res/a.txt must not appear
    // below.
    EXPECT_EQ(succeeded, std::vector<std::string>{"b.zip"});
    EXPECT_FALSE(fs::exists(u.DataDir() / "res" / "a.txt"));
    EXPECT_EQ(testsupport::ReadFile(u.DataDir() / "res" / "b.txt"), "from b");
    EXPECT_FALSE(fs::exists(u.DataDir() / "stray.zip"));
    // The clean-up goes by the archive's extension, so other files in the data directory survive
    // it.
    EXPECT_TRUE(fs::exists(u.DataDir() / "keep.txt"));
    // Finishing the rest of the list records the server's version, 3, just as a run from the start
    // of the list would.
    EXPECT_EQ(testsupport::ReadFile(u.DataDir() / "res" / "version.txt"), "3");
}

TEST(VersionCheckDecisionTest, ALeftoverArchiveForcesTheUpdateEvenWhenTheVersionIsCurrent) {
    // The server lists its packages to every client; the installed version is already the
    // current one, but the half-downloaded b.zip of an interrupted run is finished first.
    const std::string a = Zip({{"res/a.txt", "from a"}});
    const std::string b = Zip({{"res/b.txt", "from b"}});
    UpdateEnv u(
        WithServer(R"({"resversion":3,"MIN":100,"resources":[{"file":"a.zip"},{"file":"b.zip"}]})",
                   {{"a.zip", a}, {"b.zip", b}}));
    // Installed and server versions are both 3 here, so the leftover b.zip is the one thing that
    // can cause a download. The next test has the same versions and a list but no leftover, and
    // downloads nothing.
    u.Switch("list_when_current=1");
    u.WriteDataVersion(3);
    testsupport::WriteFile(u.DataDir() / "b.zip", b.substr(0, b.size() / 2));
    u.RunCheck();
    std::vector<std::string> succeeded;
    for (const auto& m : u.Messages())
        if (m.e == Message::DownloadSucc) succeeded.push_back(FirstText(m));
    EXPECT_EQ(succeeded, std::vector<std::string>{"b.zip"});
    EXPECT_EQ(testsupport::ReadFile(u.DataDir() / "res" / "b.txt"), "from b");
    EXPECT_FALSE(fs::exists(u.DataDir() / "res" / "a.txt"));
    EXPECT_FALSE(fs::exists(u.DataDir() / "b.zip"));
    EXPECT_EQ(u.StateName(), "ProcInit");
}

TEST(VersionCheckDecisionTest, ACurrentVersionWithAListAndNoLeftoverNeedsNoDownload) {
    UpdateEnv u(WithServer(R"({"resversion":3,"MIN":100,"resources":[{"file":"a.zip"}]})",
                           {{"a.zip", Zip({{"res/a.txt", "from a"}})}}));
    u.Switch("list_when_current=1");
    u.WriteDataVersion(3);
    u.RunCheck();
    EXPECT_EQ(u.Kinds(), std::vector<Message>{Message::CheckVersion});
    EXPECT_FALSE(fs::exists(u.DataDir() / "res" / "a.txt"));
    EXPECT_EQ(u.StateName(), "ProcInit");
}

// Versions are equal and the list is empty, so no update is due. The unlisted archive is still
// deleted, which shows that the clean-up does not depend on a download following.
TEST(VersionCheckDecisionTest, AnArchiveWhoseNameOnlyContainsAListedNameIsNotResumed) {
    UpdateEnv u(WithServer(R"({"resversion":1,"MIN":100,"resources":[]})"));
    u.WriteDataVersion(1);
    testsupport::WriteFile(u.DataDir() / "xfull2.zip", "left over");
    u.RunCheck();
    EXPECT_EQ(u.Kinds(), std::vector<Message>{Message::CheckVersion});
    EXPECT_FALSE(fs::exists(u.DataDir() / "xfull2.zip"));
}

TEST(VersionCheckDecisionTest, TheLargerOfTheDataAndPackageVersionsIsTheInstalledOne) {
    struct Case {
        int data, package, expected;
    };
    // Data 3 and package 2 give 3; data 2 and package 5 give 5. The server lists no packages, so
    // in the first case, where its 5 is newer, no update can change the installed version before
    // it is compared.
    for (const Case c : {Case{3, 2, 3}, Case{2, 5, 5}}) {
        UpdateEnv u(WithServer(R"({"resversion":5,"MIN":100,"resources":[]})"));
        u.WriteDataVersion(c.data);
        u.WritePackageVersion(c.package);
        u.RunCheck();
        EXPECT_EQ(VersionInfo::localPatchVer, c.expected) << c.data << " " << c.package;
    }
}

// ---- what goes on the wire ---------------------------------------------------------------

TEST(VersionCheckRequestTest, TheServerListRequestAndTheUpdateQueryCarryTheVersions) {
    for (const engine::Platform platform : {engine::Platform::Android, engine::Platform::IOS}) {
        UpdateEnv::Options o = WithServer(R"({"resversion":1,"MIN":100,"resources":[]})");
        // The platform has to be chosen before UpdateEnv is built, since the shell world is
        // created from these options.
        o.shell.On(platform);
        UpdateEnv u(o);
        const int client = platform == engine::Platform::IOS ? 2 : 1;
        // Set after construction, because the constructor resets these globals. The numbers differ
        // so that each can be traced. In the posted command, resversion is onlinePatchVer (4) and
        // version is cppVersion (190). In the update query, coreversion is coreVersion (3),
        // cppversion is resVersion (7) and resversion is the installed version (1).
        VersionInfo::resVersion = 7;
        VersionInfo::coreVersion = 3;
        VersionInfo::onlinePatchVer = 4;
        u.WriteDataVersion(1);
        enginetest::LogCapture log;
        u.RunCheck();

        const base::Json requests =
            base::ParseJson(nettest::HttpGet(u.server->Control() + "/requests")).value;
        ASSERT_TRUE(requests.is_array() && !requests.empty());
        base::Json body;
        // The body is recorded as text that is itself JSON, hence the second parse. If nothing was
        // posted, body stays null and the assertion below stops the test.
        for (const auto& r : requests)
            if (r["method"] == "POST") body = base::ParseJson(r["body"].get<std::string>()).value;
        ASSERT_TRUE(body.is_object());
        std::vector<std::string> keys;
        for (const auto& item : body["args"].items()) keys.push_back(item.key());
        // The comparison covers the order of the keys as well as their presence: the list is not
        // alphabetical, so it holds only if the document keeps the order in which they were
        // written.
        EXPECT_EQ(keys, (std::vector<std::string>{"resversion", "version", "client", "userid",
                                                  "sessionid", "commands"}));
        EXPECT_EQ(body.begin().key(), "tUri");
        EXPECT_EQ(body["tUri"], "Command.sendCommand");
        // This is the value onlinePatchVer had before the pass. The command therefore has to be
        // sent before the server's resource version, 1, is stored there.
        EXPECT_EQ(body["args"]["resversion"], 4);
        EXPECT_EQ(body["args"]["version"], 190);
        EXPECT_EQ(body["args"]["client"], client);
        EXPECT_EQ(body["args"]["userid"], "");
        const base::Json& command = body["args"]["commands"].at(0);
        EXPECT_EQ(command["class"], "ServerService");
        EXPECT_EQ(command["method"], "loadServerList");
        // The constructor cleared this text, so anything in it was stored during this pass.
        EXPECT_FALSE(VersionManager::loadServerListResponse.empty());

        const auto info = log.Messages(engine::LogType::Log);
        const std::string versionLine = Contains(info, "[Get Client Version Request] ");
        EXPECT_NE(
            versionLine.find("/game/www/get_client_version.php?client=" + std::to_string(client)),
            std::string::npos)
            << versionLine;
        EXPECT_FALSE(Contains(info, "[Get Client Version Response] ").empty());
        const std::string query =
            u.server->Service("update") +
            "?game=com.game.brakmor_lua&coreversion=3&cppversion=7&resversion=1";
        EXPECT_FALSE(Contains(info, "com.game.brakmor_lua " + query).empty()) << query;
    }
}

// ---- failure rows ------------------------------------------------------------------------

TEST(VersionCheckFailureTest, AFailedVersionRequestEndsThePassWithItsUrlStageCodeAndBody) {
    struct Case {
        const char* fault;
        const char* marker;
        const char* code;
    };
    // One environment serves both faults, so each round first resets the server's switches and
    // drops the earlier messages. Without the reset the first fault would still be active in the
    // second round.
    UpdateEnv u(WithServer(R"({"resversion":2,"MIN":100,"resources":[]})"));
    // The failure text is the address, the stage, the status code and the body, separated by
    // spaces. The stage is 1 for the client-version request and updateVersion for the update
    // query. The spaces around the markers keep digits within the address from matching.
    for (const Case c : {Case{"client_version_status=500", " 1 ", " 500 "},
                         Case{"query_status=503", " updateVersion ", " 503 "}}) {
        u.Switch("reset=1");
        u.Switch(c.fault);
        u.ClearMessages();
        enginetest::LogCapture log;
        u.RunCheck();
        ASSERT_TRUE(u.Last()) << c.fault;
        EXPECT_EQ(u.Last()->e, Message::CheckVersionFailed) << c.fault;
        const std::string text = FirstText(*u.Last());
        EXPECT_NE(text.find(c.marker), std::string::npos) << text;
        EXPECT_NE(text.find(c.code), std::string::npos) << text;
        // Searching backwards from position 0 can match only at the start, so this checks that the
        // text begins with the address.
        EXPECT_EQ(text.rfind("http://127.0.0.1:", 0), 0u) << text;
        EXPECT_FALSE(Contains(log.Errors(), "Get info failed, server url:").empty()) << c.fault;
        EXPECT_NE(u.StateName(), "ProcInit");
    }
    // Retrying once the server is well again goes on to init.
    u.Switch("reset=1");
    u.ClearMessages();
    u.RunCheck();
    EXPECT_EQ(u.Kinds(), std::vector<Message>{Message::CheckVersion});
}

TEST(VersionCheckFailureTest, AnUnreachableUpdateServerGivesNullForTheBody) {
    UpdateEnv u(WithServer(R"({"resversion":2,"MIN":100,"resources":[]})"));
    // Only the update query's address is dead. The gateway still points at the running server, so
    // the pass gets as far as the query and fails there.
    const std::string dead =
        "http://127.0.0.1:" + std::to_string(nettest::ClosedPort()) + "/update/query.php";
    u.WriteUrlConfig(dead, "http://127.0.0.1:1/");
    u.RunCheck();
    ASSERT_TRUE(u.Last());
    EXPECT_EQ(u.Last()->e, Message::CheckVersionFailed);
    const std::string text = FirstText(*u.Last());
    EXPECT_EQ(text.rfind(dead + "?game=", 0), 0u) << text;
    EXPECT_NE(text.find(" updateVersion "), std::string::npos);
    // The tail " 0 null" is seven characters long: without any answer the status code is 0 and the
    // word null stands in place of the body.
    EXPECT_EQ(text.substr(text.size() - 7), " 0 null") << text;
}

TEST(VersionCheckFailureTest, AFailedGatewayRequestWaitsForItsRetryAndThenGoesOn) {
    UpdateEnv u(WithServer(R"({"resversion":1,"MIN":100,"resources":[]})"));
    const std::string live = shell::HostConfig::centerHost;
    shell::HostConfig::centerHost =
        "http://127.0.0.1:" + std::to_string(nettest::ClosedPort()) + "/gateway/json.php";
    // Holding a shared pointer keeps the failed loader alive after the event, so the test can load
    // the very same object that the waiting pass depends on.
    std::shared_ptr<shell::PhpLoader> failed;
    // The event carries a list whose first item is the loader. Any other shape leaves failed null,
    // and the wait below then runs out and fails the test.
    u.events->RegisterEvent("event_error_php_req", [&](const shell::ScriptValue& v) {
        const auto* list = v.GetList();
        if (list && !list->empty()) {
            if (auto* l = (*list)[0].GetObject<std::shared_ptr<shell::PhpLoader>>()) failed = *l;
        }
    });
    // Started by hand, because RunCheck steps frames until the pass ends, and this one cannot end
    // before the retry.
    engine::RoutineHandle h = u.game->StartRoutine(u.version->StartUpdateVersion());
    ASSERT_TRUE(u.FramesUntil([&] { return failed != nullptr; }));
    u.env.Frames(5);
    EXPECT_TRUE(h.IsRunning()) << "the check waits for the request to be sent again";
    // Unlike the version request and the update query, a failed gateway request sends no
    // CheckVersionFailed. The pass stays suspended.
    EXPECT_TRUE(u.Messages().empty());
    // What the loading screen's retry does, with the address put right.
    failed->requestVO->url = live;
    // Loading the same object again is enough to wake the pass; it is not started a second time.
    failed->Load();
    ASSERT_TRUE(u.FramesUntil([&] { return h.IsDone(); }));
    EXPECT_EQ(u.Kinds(), std::vector<Message>{Message::CheckVersion});
}

TEST(VersionCheckFailureTest, APackageThatNeverArrivesFailsThenIsDeletedAndTheVersionStays) {
    UpdateEnv u(WithServer(R"({"resversion":2,"MIN":100,"resources":[{"file":"full2.zip"}]})",
                           {{"full2.zip", kPackageV2}}));
    u.Switch("package_status=500");
    u.RunCheck();
    // DownloadFailed does not close the pass. ZipError still follows, as the package is not there
    // to be unpacked, and no DownloadSucc comes between them.
    EXPECT_EQ(u.Milestones(), (std::vector<Message>{Message::CheckVersion, Message::DownloadFailed,
                                                    Message::ZipError}));
    EXPECT_FALSE(fs::exists(u.DataDir() / "full2.zip"));
    // With no version recorded the installed version still counts as 1, so the retry below sees
    // the server's 2 as newer and downloads again.
    EXPECT_FALSE(fs::exists(u.DataDir() / "res" / "version.txt"));
    EXPECT_NE(u.StateName(), "ProcInit");
    EXPECT_FALSE(VersionManager::downloading);

    // Retry once the files are served: the same pass now succeeds.
    u.Switch("reset=1");
    u.ClearMessages();
    u.RunCheck();
    EXPECT_EQ(u.Milestones(), (std::vector<Message>{Message::CheckVersion, Message::DownloadSucc,
                                                    Message::Finish}));
}

TEST(VersionCheckFailureTest, AWrongOrUpperCaseChecksumIsAZipErrorAndNothingIsUnpacked) {
    for (const char* md5 : {"wrong", "upper"}) {
        UpdateEnv u(WithServer(R"({"resversion":2,"MIN":100,"resources":[{"file":"full2.zip"}]})",
                               {{"full2.zip", kPackageV2}}));
        // The upper case row pins down that the checksum comparison is case-sensitive: the digest
        // has to match in lower case.
        u.Switch(std::string("md5=") + md5);
        enginetest::LogCapture log;
        u.RunCheck();
        // DownloadSucc comes before the checksum is checked, so it means that the file arrived,
        // not that its content is right. ZipError then ends the pass.
        EXPECT_EQ(u.Milestones(), (std::vector<Message>{Message::CheckVersion,
                                                        Message::DownloadSucc, Message::ZipError}))
            << md5;
        EXPECT_FALSE(Contains(log.Errors(), "download md5 error").empty());
        EXPECT_FALSE(fs::exists(u.DataDir() / "full2.zip"));
        EXPECT_FALSE(fs::exists(u.DataDir() / "res" / "a.txt"));
        EXPECT_FALSE(fs::exists(u.DataDir() / "res" / "version.txt"));
    }
}

TEST(VersionCheckFailureTest, AMalformedUrlConfigurationEndsThePassAndIsReadAgainOnRetry) {
    UpdateEnv u(WithServer(R"({"resversion":1,"MIN":100,"resources":[]})"));
    // Three ways to be malformed: text that is not JSON, a missing downLoadServerUrl, and one that
    // is a number instead of text.
    for (const char* broken :
         {"not json", R"({"downLoadUrl":"http://x/"})", R"({"downLoadServerUrl":7})"}) {
        u.env.WritePackageFile("assets/data/res/internal/config/configurl.txt", broken);
        u.ClearMessages();
        u.RunCheck();
        ASSERT_EQ(u.Kinds(), std::vector<Message>{Message::CheckVersionFailed}) << broken;
        EXPECT_NE(FirstText(u.Messages()[0]).find("configurl.txt"), std::string::npos);
        // The server's record of requests must not contain the server list command, which shows
        // that the configuration is read before that request is sent.
        EXPECT_TRUE(nettest::HttpGet(u.server->Control() + "/requests").find("loadServerList") ==
                    std::string::npos)
            << "nothing was asked of the servers";
    }
    // The same manager succeeds once the file is mended, so a pass must read the configuration
    // anew and not keep an earlier result.
    u.WriteUrlConfig(u.server->Service("update"), "http://127.0.0.1:1/");
    u.ClearMessages();
    u.RunCheck();
    EXPECT_EQ(u.Kinds(), std::vector<Message>{Message::CheckVersion});
}

TEST(VersionCheckFailureTest, APackageWithoutUrlConfigurationRunsItsInstalledResources) {
    UpdateEnv u(WithServer(R"({"resversion":5,"MIN":100,"resources":[]})"));
    // UpdateEnv always writes this file when it starts a server, so it has to be removed here. A
    // missing file is not treated like a malformed one: the pass sends no message, not even
    // CheckVersion, and goes on to ProcInit.
    fs::remove(u.env.PackageDir() / "assets/data/res/internal/config/configurl.txt");
    u.env.WriteScript("Main.lua", kMainLua);
    u.RunCheck();
    EXPECT_TRUE(u.Kinds().empty());
    u.env.Frames(3);
    EXPECT_EQ(u.StateName(), "ProcInit");
    EXPECT_TRUE(nettest::HttpGet(u.server->Control() + "/requests").find("loadServerList") ==
                std::string::npos);
}

// ---- bad input ---------------------------------------------------------------------------

TEST(VersionCheckBadInputTest, EveryMalformedAnswerEndsThePassAndLeavesTheDataDirectoryAlone) {
    const char* updateJson = R"({"resversion":3,"MIN":100,"resources":[{"file":"full3.zip"}]})";
    UpdateEnv u(WithServer(updateJson, {{"full3.zip", kPackageV2}}));
    // Installed 1 against the server's 3 means that a sound answer would start a download, delete
    // stray.zip and go on with full3.zip. Each of these would change the snapshot taken below.
    u.WriteDataVersion(1);
    testsupport::WriteFile(u.DataDir() / "stray.zip", "would be deleted by a sound answer");
    testsupport::WriteFile(u.DataDir() / "full3.zip", "partial");
    const auto before = Snapshot(u.DataDir());
    for (const char* fault :
         {"update_answer=garbage", "update_answer=no_current", "update_answer=no_resources",
          "update_answer=no_host", "update_answer=negative_size", "update_answer=escaping_name",
          "update_answer=absolute_name", "client_version_answer=garbage",
          "client_version_answer=no_min", "answer=garbage", "answer=wrongshape"}) {
        u.Switch("reset=1");
        u.Switch(fault);
        u.ClearMessages();
        // Put back to 0 so that a version taken over from a rejected answer would show. Together
        // with the unchanged snapshot this demands that an answer is found sound before any part
        // of it is applied.
        VersionInfo::onlinePatchVer = 0;
        u.RunCheck();
        ASSERT_TRUE(u.Last()) << fault;
        EXPECT_EQ(u.Last()->e, Message::CheckVersionFailed) << fault;
        EXPECT_FALSE(FirstText(*u.Last()).empty()) << fault;
        EXPECT_EQ(VersionInfo::onlinePatchVer, 0) << fault;
        // The snapshot from before the loop is used for each fault, so damage done by one round
        // would also fail the rounds after it.
        EXPECT_EQ(Snapshot(u.DataDir()), before) << fault;
        EXPECT_FALSE(VersionManager::downloading) << fault;
        EXPECT_NE(u.StateName(), "ProcInit") << fault;
    }
}

TEST(VersionCheckBadInputTest, AMinimumWrittenAsTextIsAccepted) {
    UpdateEnv u(WithServer(R"({"resversion":1,"MIN":100,"resources":[]})"));
    u.Switch("client_version_answer=min_as_text");
    // 190 is below 191 only if the text is read as a number. A minimum that was ignored would give
    // CheckVersion instead.
    u.Switch("min_client=191");
    u.RunCheck();
    EXPECT_EQ(u.Kinds(), std::vector<Message>{Message::UpdateClient});
}

// ---- start-up clean-up -------------------------------------------------------------------

class ClearDataTest : public ::testing::Test {
  protected:
    // Lays out what the clean-up should delete (a loose file, data and mapassetbundles) beside a
    // screenshots folder it should keep. The stored 7 and 1 are non-zero so that a reset to 0 can
    // be seen.
    ClearDataTest() : u(NoServer()) {
        files = u.env.FilesDir();
        testsupport::WriteFile(files / "loose.txt", "x");
        testsupport::WriteFile(files / "data" / "lua64" / "Main.lua", "old");
        testsupport::WriteFile(files / "mapassetbundles" / "m.bin", "old");
        testsupport::WriteFile(files / "screenshots" / "s.png", "kept");
        u.env.app->Settings().SetInt(VersionManager::DATA_VERSION_LUA_KEY, 7);
        u.env.app->Settings().SetInt(VersionManager::RES_COMPLETE_KEY, 1);
    }
    // Static because it is called in the initialiser list, before the fixture's own members exist.
    static UpdateEnv::Options NoServer() {
        UpdateEnv::Options o;
        o.startServer = false;
        return o;
    }
    // Not the opposite of Untouched: a clean-up that deletes only some of these makes both false.
    // The cases that expect no clearing therefore check both.
    bool Cleared() const {
        return !fs::exists(files / "loose.txt") && !fs::exists(files / "data") &&
               !fs::exists(files / "mapassetbundles");
    }
    bool Untouched() const {
        return fs::exists(files / "loose.txt") &&
               fs::exists(files / "data" / "lua64" / "Main.lua") &&
               fs::exists(files / "mapassetbundles" / "m.bin");
    }

    UpdateEnv u;
    fs::path files;
};

TEST_F(ClearDataTest, ClearDownLoadDataDeletesFilesAndDownloadFoldersAndResetsTheStore) {
    VersionManager::ClearDownLoadData();
    EXPECT_TRUE(Cleared());
    EXPECT_EQ(testsupport::ReadFile(files / "screenshots" / "s.png"), "kept");
    // Setting returns -1 for a missing key, so 0 means that the key was written back as 0 and not
    // removed.
    EXPECT_EQ(u.Setting(VersionManager::DATA_VERSION_LUA_KEY), 0);
    EXPECT_EQ(u.Setting(VersionManager::RES_COMPLETE_KEY), 0);
    EXPECT_FALSE(u.env.app->Settings().Dirty()) << "the store is saved";
}

TEST_F(ClearDataTest, ClearOldDataDecidesByVersionsAndTheOneTimeFlag) {
    struct Case {
        const char* name;
        int data;       // 0: no data version file
        int package;    // 0: no package version file
        int forceFlag;  // -1: not in the store
        int cppVersion;
        bool cleared;
    };
    // Data older than the package is cleared: 2 under 3, or no data file (0) under 2. Equal or
    // newer data stays, and two missing files count as equal. Apart from that, a flag that is
    // absent or 0 forces one clearing, but with the flag at 0 build 114 clears while 113 does not.
    for (const Case c : {
             Case{"older data", 2, 3, 1, 190, true},
             Case{"same versions", 3, 3, 1, 190, false},
             Case{"newer data", 4, 3, 1, 190, false},
             Case{"no files at all", 0, 0, 1, 190, false},
             Case{"missing data file under a newer package", 0, 2, 1, 190, true},
             Case{"flag never set", 3, 3, -1, 190, true},
             Case{"flag 0", 3, 3, 0, 114, true},
             Case{"flag 0 on an old build", 3, 3, 0, 113, false},
         }) {
        // Fresh files for each case.
        testsupport::WriteFile(files / "loose.txt", "x");
        testsupport::WriteFile(files / "mapassetbundles" / "m.bin", "old");
        // Removing the whole folder also drops the version file of the case before, which matters
        // for the rows with data 0, where none is written.
        fs::remove_all(files / "data");
        testsupport::WriteFile(files / "data" / "lua64" / "Main.lua", "old");
        if (c.data) u.WriteDataVersion(c.data);
        fs::remove(u.env.PackageDir() / "assets/data/res/version.txt");
        if (c.package) u.WritePackageVersion(c.package);
        if (c.forceFlag < 0) {
            u.env.app->Settings().DeleteKey(VersionManager::FORCE_UPDATE_KEY);
        } else {
            u.env.app->Settings().SetInt(VersionManager::FORCE_UPDATE_KEY, c.forceFlag);
        }
        VersionInfo::cppVersion = c.cppVersion;

        u.version->ClearOldData();
        EXPECT_EQ(Cleared(), c.cleared) << c.name;
        if (!c.cleared) {
            EXPECT_TRUE(Untouched()) << c.name;
        }
        // A clearing sets the flag to 1, so with equal versions the next start leaves the files
        // alone. Without a clearing the flag keeps its value; the 0 on build 113 stays 0, so a
        // later build can still clear.
        EXPECT_EQ(u.Setting(VersionManager::FORCE_UPDATE_KEY), c.cleared ? 1 : c.forceFlag)
            << c.name;
    }
}

// ---- per-frame rule and the scripts' view ----------------------------------------------

TEST(VersionManagerFrameTest,
     WhileDownloadingALargePackageOnCarrierDataEachFrameAsksAndWifiReleasesOnce) {
    UpdateEnv::Options o;
    o.startServer = false;
    UpdateEnv u(o);
    // A size of exactly the threshold already counts as large.
    VersionManager::curDownLoadSize = shell::PackageJob::kMobileDataThreshold;
    u.env.app->SetInternetReachability(engine::NetworkReachability::ReachableViaCarrierDataNetwork);
    u.env.Frames(3);
    EXPECT_TRUE(u.Kinds().empty()) << "nothing is checked while no package is in progress";
    VersionManager::downloading = true;
    u.env.Frames(3);
    // Three frames give three messages: the question is repeated in each frame while the download
    // is held.
    EXPECT_EQ(u.Kinds(), std::vector<Message>(3, Message::DownloadUseMobileData));
    EXPECT_TRUE(VersionManager::pauseDownload);
    u.ClearMessages();
    u.env.app->SetInternetReachability(engine::NetworkReachability::ReachableViaLocalAreaNetwork);
    u.env.Frames(3);
    // Three frames give just one message, because the first one lifts the pause and the later ones
    // find nothing to release.
    EXPECT_EQ(u.Kinds(), std::vector<Message>{Message::DownloadUseWifi});
    EXPECT_FALSE(VersionManager::pauseDownload);
    // Switched off before the environment's destructor steps further frames, which would run the
    // rule again.
    VersionManager::downloading = false;
}

TEST(VersionManagerFrameTest, AQuitDuringAMobileDataHoldLetsTheHeldJobEnd) {
    UpdateEnv u(WithServer(R"({"resversion":2,"MIN":100,"resources":[{"file":"big.zip"}]})"));
    // Announced at the threshold without sending it: a sparse file of that length.
    { std::ofstream create(u.content.Path() / "big.zip"); }
    // The length is set after the stream has closed and before the pass asks for the update. It
    // puts the package right at the threshold, so on carrier data the job is held.
    fs::resize_file(u.content.Path() / "big.zip",
                    static_cast<std::uintmax_t>(shell::PackageJob::kMobileDataThreshold));
    u.env.app->SetInternetReachability(engine::NetworkReachability::ReachableViaCarrierDataNetwork);
    engine::RoutineHandle h = u.game->StartRoutine(u.version->StartUpdateVersion());
    // Both flags are needed: downloading alone could be seen before the hold begins, and the quit
    // is meant to arrive during it.
    ASSERT_TRUE(u.FramesUntil(
        [&] { return VersionManager::downloading && VersionManager::pauseDownload; }));
    u.env.Frames(5);
    EXPECT_TRUE(h.IsRunning()) << "held until the player agrees";
    // Nothing else can release the job here: the network stays on carrier data and nobody agrees
    // to use it.
    u.version->OnApplicationQuit();
    ASSERT_TRUE(u.FramesUntil([&] { return h.IsDone(); }))
        << "the job ends instead of holding the quit";
    EXPECT_NE(u.StateName(), "ProcInit");
    // A job ended by the quit must not record the new version, or the next start would take the
    // missing package for installed.
    EXPECT_FALSE(fs::exists(u.DataDir() / "res" / "version.txt"));
}

TEST(VersionManagerScriptTest, ScriptsSeeMessagesAsTablesAndReadAndWriteTheFieldsAndFlags) {
    UpdateEnv::Options o;
    o.startServer = false;
    UpdateEnv u(o);
    // Declared after u, so the script state, which holds a pointer to u's manager, is destroyed
    // first.
    eventstest::ScriptVm vm;
    vm.lua.Set("vm", u.version);
    // The list index shifts by one in Lua: 1540 is param[0] in C++ and param[1] in the script. The
    // enum value compares equal both to Message.Download and to the plain number 3.
    vm.lua.Set("msg", shell::ScriptValue::Of(MessageStruct{
                          Message::Download, {std::int64_t{1540}, std::int64_t{4096}}}));
    vm.Run(R"(
        assert(msg.e == Message.Download and msg.e == 3, "e")
        assert(msg.param[1] == 1540 and msg.param[2] == 4096 and #msg.param == 2, "param")
        assert(VersionManager.VERSION_FILE == "version.txt")
        assert(VersionManager.VERSION_INFO_FILE == "versioninfo.txt")
        assert(VersionManager.GetVersionTextPath() == "res/version.txt")
        assert(vm:GetPatchFile(1, 2) == "1to2.zip" and vm:GetFullFile(3) == "full3.zip")
        assert(vm:GetDecivePath() == "Android/" and vm.isUpdateVersion == true)
        assert(VersionManager.maxDownloadRetryTime == 5)
        assert(VersionManager.running == false and VersionManager.useMobileData == false)
        VersionManager.useMobileData = true
        VersionManager.running = true
        VersionManager.curDownLoadSize = 123
        VersionManager.loadServerListResponse = "from script"
        assert(vm.downloadRetryInterval == 0)
        vm.downloadRetryInterval = 250
        vm.downloadRetryTime = 2
        VersionInfo.cppVersion = 200
        VersionInfo.onlinePatchVer = VersionInfo.onlinePatchVer + 9
    )");
    // The script's writes have to land in the C++ variables themselves. The next line reads
    // through PackageJob what the script set through VersionManager, so both names must reach the
    // same flag.
    EXPECT_TRUE(VersionManager::useMobileData);
    EXPECT_TRUE(shell::PackageJob::running);
    EXPECT_EQ(shell::PackageJob::curDownLoadSize, 123);
    EXPECT_EQ(VersionManager::loadServerListResponse, "from script");
    EXPECT_EQ(u.version->downloadRetryInterval(), 250);
    EXPECT_EQ(u.version->packageJob().downloadRetryTime, 2);
    EXPECT_EQ(VersionInfo::cppVersion, 200);
    // ResetUpdateGlobals set this to 0, and the script read it and added 9, so one statement
    // covers both reading and writing.
    EXPECT_EQ(VersionInfo::onlinePatchVer, 9);
    shell::PackageJob::running = false;
}

}  // namespace
