// The update procedure on the stand-in device: the stale-data clean-up before anything else,
// the native dialogs' button labels, the storage probe and the permission paths (probe fine:
// nothing asked; probe failing with the permission held: the update runs; refused: the
// explanation, the request, the retrigger text and the quit), each ending where it should.

#include "update/proc_update.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "device/device.h"
#include "update/loading_ui.h"
#include "update/update_test_env.h"

namespace {

using namespace updatetest;
using shell::LoadingUI;

constexpr const char* kPermission = "android.permission.WRITE_EXTERNAL_STORAGE";

// A dialog text as shown: the player's language, or the key where no table has the text.
std::string Shown(const char* key) {
    const std::string text = LoadingUI::GetLanStr(key);
    return text.empty() ? key : text;
}

std::string Profile(const std::string& permission, const std::string& dialogAnswer) {
    return R"({"permissionDelay": 0, "permissions": {")" + std::string(kPermission) + R"(": )" +
           permission + R"(}, "dialogs": {"answers": [{"match": "", "answer": ")" + dialogAnswer +
           R"(", "repeat": true}], "terminal": false}})";
}

// The procedure entered as the start-up enters it, with a device answering from `profile`.
class ProcUpdateRun {
  public:
    explicit ProcUpdateRun(const std::string& profile, bool probeFails) : u(Options(profile)) {
        u.env.WriteScript("Main.lua", "Main = function() end");
        if (probeFails)
            fs::create_directories(u.env.FilesDir() / "test.txt");  // no file can be written there
        device.emplace(*u.env.app, device::DeviceOptions{false});
        device->AttachTo(*u.env.runtime);
    }
    ~ProcUpdateRun() {
        device->Detach();
        device.reset();
    }

    static UpdateEnv::Options Options(const std::string& profile) {
        UpdateEnv::Options o;
        o.updateJson = R"({"resversion":1,"MIN":100,"resources":[]})";
        o.shell.Device(profile);
        return o;
    }

    void Enter() { u.game->ChangeState("ProcUpdate"); }
    bool RunUntil(const std::function<bool()>& done) { return u.FramesUntil(done); }

    std::vector<device::JournalEntry> Permission(const std::string& method) {
        return device->GetJournal().Find("Permission", method);
    }
    // The messages of the dialogs shown, in order.
    std::vector<std::string> DialogTexts() {
        std::vector<std::string> out;
        for (const auto& e : device->GetJournal().Find("NativeDialog", "Show")) {
            EXPECT_EQ(e.args.at(0), "submit");
            EXPECT_EQ(e.args.at(1), Shown("BtnLabel_Title"));
            out.push_back(e.args.at(2).get<std::string>());
        }
        return out;
    }

    UpdateEnv u;
    std::optional<device::Device> device;
};

TEST(ProcUpdateTest, AWritableStorageRunsTheCheckWithoutAskingForAnyPermission) {
    ProcUpdateRun run(Profile(R"({"granted": false, "answer": "refused"})", "cancel"), false);
    run.Enter();
    ASSERT_TRUE(run.RunUntil([&] { return run.u.StateName() == "ProcInit"; }));
    EXPECT_EQ(testsupport::ReadFile(run.u.env.FilesDir() / "test.txt"), "test");
    EXPECT_TRUE(run.Permission("").empty()) << "no permission is looked at";
    EXPECT_TRUE(run.DialogTexts().empty());
    const auto labels = run.device->GetJournal().Find("NativeDialog", "SetButtonLabels");
    ASSERT_EQ(labels.size(), 1u);
    const std::string ok = LoadingUI::GetLanStr("Btn_Ok");
    EXPECT_FALSE(ok.empty());
    EXPECT_EQ(labels[0].args, base::Json::array({ok, LoadingUI::GetLanStr("Btn_Cancel"), ok}));
    EXPECT_EQ(run.u.Kinds(), std::vector<Message>{Message::CheckVersion});
}

TEST(ProcUpdateTest, AFailingProbeWithThePermissionHeldRunsTheCheckAnyway) {
    ProcUpdateRun run(Profile(R"({"granted": true, "answer": "refused"})", "cancel"), true);
    run.Enter();
    ASSERT_TRUE(run.RunUntil([&] { return run.u.StateName() == "ProcInit"; }));
    EXPECT_EQ(run.Permission("IsGranted").size(), 1u);
    EXPECT_TRUE(run.Permission("Request").empty());
    EXPECT_TRUE(run.DialogTexts().empty());
}

TEST(ProcUpdateTest, TheExplanationLeadsToTheRequestWhicheverButtonAndAGrantRunsTheCheck) {
    for (const char* answer : {"confirm", "cancel"}) {
        ProcUpdateRun run(Profile(R"("granted")", answer), true);
        run.Enter();
        ASSERT_TRUE(run.RunUntil([&] { return run.u.StateName() == "ProcInit"; })) << answer;
        EXPECT_EQ(run.DialogTexts(), std::vector<std::string>{Shown("PermissionExplain")})
            << answer;
        EXPECT_EQ(run.Permission("Request").size(), 1u) << answer;
        EXPECT_EQ(run.u.Kinds(), std::vector<Message>{Message::CheckVersion}) << answer;
        EXPECT_FALSE(run.u.env.app->QuitRequested());
    }
}

TEST(ProcUpdateTest, ARefusedPermissionIsExplainedAgainAndTheAppQuitsWithoutChecking) {
    ProcUpdateRun run(Profile(R"("refused")", "confirm"), true);
    run.Enter();
    ASSERT_TRUE(run.RunUntil([&] { return run.u.env.app->QuitRequested(); }));
    EXPECT_EQ(run.DialogTexts(), (std::vector<std::string>{Shown("PermissionExplain"),
                                                           Shown("Permission_Retrigger")}));
    EXPECT_EQ(run.Permission("Request").size(), 1u);
    EXPECT_TRUE(run.u.Kinds().empty()) << "the version check never started";
    EXPECT_NE(run.u.StateName(), "ProcInit");
    // The answers arrived on the device's threads; the quit was made on the main thread.
    const auto quits = run.device->GetJournal().Find("Application", "Quit");
    ASSERT_EQ(quits.size(), 1u);
    EXPECT_EQ(quits[0].thread, "main");
    const auto answers = run.Permission("Answer");
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_NE(answers[0].thread, "main");
}

TEST(ProcUpdateTest, StaleDownloadedDataIsGoneBeforeTheResourceManagerIsReset) {
    ProcUpdateRun run(Profile(R"("granted")", "cancel"), false);
    run.u.env.app->Settings().SetInt(shell::VersionManager::FORCE_UPDATE_KEY, 1);
    run.u.WriteDataVersion(1);
    run.u.WritePackageVersion(2);
    testsupport::WriteFile(run.u.DataDir() / "lua64" / "main.lua", "stale");
    run.Enter();
    ASSERT_TRUE(run.RunUntil([&] { return run.u.StateName() == "ProcUpdate"; }));
    EXPECT_FALSE(fs::exists(run.u.DataDir()))
        << "cleared in onBegin, before the routine's first step";
    ASSERT_TRUE(run.RunUntil([&] { return run.u.StateName() == "ProcInit"; }));
    EXPECT_EQ(shell::VersionInfo::localPatchVer, 2);
}

}  // namespace
