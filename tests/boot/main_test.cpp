// The start-up components: the test mode (marker file or development editor), the "Reporter"
// log viewer in test mode, and the start-up each one calls on its first frame.

#include <gtest/gtest.h>

#include <string>

#include "boot/main.h"
#include "boot/main_battle_test.h"
#include "boot/start_up.h"
#include "boot/test_guide_main.h"
#include "core/app_facade.h"
#include "core/game_manager.h"
#include "diagnostics/crash_logger.h"
#include "engine/engine_test_util.h"
#include "engine/scene_manager.h"
#include "net/http/http_manager.h"
#include "support/shell/shell_world.h"
#include "support/test_support.h"

namespace {

using enginetest::LogCapture;
using testsupport::ShellWorld;

// Names the marker file without creating it. A test with this config stays outside test mode until
// something writes that file into FilesDir().
constexpr const char* kMarkerConfig = R"({"markerFileName": "lanternquiver"})";

// Rows print as their names in test names and failures.
using testsupport::PrintTo;

// One row of the decision table. The platform and the editor's host machine vary independently:
// Platform::Editor on a "windows" host expects true, while Platform::Linux with the same host
// expects false.
struct TestModeCase {
    const char* name;
    engine::Platform platform;
    // Spliced into the device JSON without escaping, so a row must not use quotes or backslashes
    // here.
    const char* editorHost;
    const char* shellJson;
    const char* markerFile;  // written into the persistent data directory when set
    bool expected;
};

class TestModeTest : public ::testing::TestWithParam<TestModeCase> {};

TEST_P(TestModeTest, IsDecidedByTheMarkerFileOrTheDevelopmentEditor) {
    const TestModeCase& c = GetParam();
    ShellWorld env(ShellWorld::Options()
                       .Config(c.shellJson)
                       .On(c.platform)
                       .Device(std::string(R"({"editorHost": ")") + c.editorHost + "\"}"));
    // Must come before the decision below, which looks for the file when it is called. The content
    // is empty because presence alone decides.
    if (c.markerFile) testsupport::WriteFile(env.FilesDir() / c.markerFile, "");
    // Asks for the decision alone. No Main component is added, so a row depends neither on the
    // Reporter template nor on a frame having run.
    EXPECT_EQ(shell::Main::DecideTestMode(*env.app), c.expected);
}

// MarkerOnAPhone is the positive case for a device, and the three rows after it each break one of
// its conditions: no file, a file name one letter short (which a prefix match would accept), and
// no setting. The editor rows then vary only the host, with no marker involved.
INSTANTIATE_TEST_SUITE_P(
    Cases, TestModeTest,
    ::testing::Values(
        TestModeCase{"MarkerOnAPhone", engine::Platform::Android, "linux", kMarkerConfig,
                     "lanternquiver", true},
        TestModeCase{"NoMarker", engine::Platform::Android, "linux", kMarkerConfig, nullptr, false},
        TestModeCase{"OtherFileName", engine::Platform::Android, "linux", kMarkerConfig,
                     "lanternquive", false},
        TestModeCase{"MarkerButNoSetting", engine::Platform::Android, "linux", "{}",
                     "lanternquiver", false},
        TestModeCase{"EditorOnMacOS", engine::Platform::Editor, "macos", "{}", nullptr, true},
        TestModeCase{"EditorOnWindows", engine::Platform::Editor, "windows", "{}", nullptr, true},
        TestModeCase{"EditorOnLinux", engine::Platform::Editor, "linux", "{}", nullptr, false},
        TestModeCase{"DesktopIsNotTheEditor", engine::Platform::Linux, "windows", "{}", nullptr,
                     false},
        // A setting that is not a plain file name never reaches outside the data directory.
        TestModeCase{"ClimbingSetting", engine::Platform::Android, "linux",
                     R"({"markerFileName": "../outside"})", nullptr, false},
        TestModeCase{"DirectorySetting", engine::Platform::Android, "linux",
                     R"({"markerFileName": "."})", nullptr, false}),
    [](const auto& info) { return std::string(info.param.name); });

// The ClimbingSetting row writes no file, so its false could come from mere absence. Here a file
// called "outside" does exist in the home directory, so false has to come from refusing the
// setting.
TEST(TestModeTest, AMarkerOutsideTheDataDirectoryDoesNotCount) {
    ShellWorld env(ShellWorld::Options().Config(R"({"markerFileName": "../outside"})"));
    testsupport::WriteFile(env.HomeDir() / "outside", "");
    EXPECT_FALSE(shell::Main::DecideTestMode(*env.app));
}

// The marker and the template are left to each test, since their four combinations behave
// differently. Both must be written before Main is added, because the decision and the Reporter
// are checked straight after AddComponent, before any frame runs.
class ReporterTest : public ::testing::Test {
  protected:
    // Every test gets the marker setting, so the ones outside test mode differ only in the missing
    // file.
    ReporterTest() : env(ShellWorld::Options().Config(kMarkerConfig)) {
        // The start-up switches to "login"; finding LoginRoot later proves that this switch has
        // really happened.
        env.WriteScene("login", testsupport::SceneWithObject("LoginRoot"));
    }
    void TurnTestModeOn() { testsupport::WriteFile(env.FilesDir() / "lanternquiver", ""); }
    // The template's root is called LogViewer, so ReporterCount() and the "Reporter/Panel" lookup
    // succeed only if the created instance is renamed to Reporter.
    void WriteReporterTemplate() {
        env.WritePackageFile("resources/Reporter.json",
                             R"({"name": "LogViewer", "children": [{"name": "Panel"}]})");
    }
    // Counts by walking the objects because Find would report a single match and hide a duplicate.
    // Each comparison adds 0 or 1.
    int ReporterCount() {
        int n = 0;
        env.runtime->Scenes().ForEachObject(
            true, [&](engine::SceneObject& o) { n += o.Name() == "Reporter"; });
        return n;
    }

    ShellWorld env;
};

TEST_F(ReporterTest, InTestModeExactlyOneReporterExistsEvenWithTwoStartComponents) {
    TurnTestModeOn();
    WriteReporterTemplate();
    shell::CrashLogger::SetIsTest(false);  // as a previous decision may have left it
    env.host->AddComponent<shell::Main>();
    EXPECT_TRUE(shell::Main::IsTestMode());
    // The decision reaches the crash log capture, the log stream and the gateway client.
    EXPECT_TRUE(shell::CrashLogger::sIsTest());
    EXPECT_TRUE(engine::Log::Enabled());
    EXPECT_TRUE(shell::HttpManager::IsTestMode());
    // No frame has run since the first Main was added, so the guard against a second Reporter has
    // to work at the moment of adding.
    engine::SceneObject::Create("Second")->AddComponent<shell::Main>();
    EXPECT_EQ(ReporterCount(), 1);
    // The child shows that the template's content was built, not just an empty object with the
    // right name.
    ASSERT_NE(engine::SceneObject::Find("Reporter/Panel"), nullptr);
    // Looks at the host only; the second Main sits on another object, which this count does not
    // cover.
    EXPECT_EQ(env.host->GetComponents<shell::CrashLogger>().size(), 1u);
}

TEST_F(ReporterTest, TheReporterOutlivesTheFirstProcedureSwitch) {
    TurnTestModeOn();
    WriteReporterTemplate();
    env.host->AddComponent<shell::Main>();
    env.Frames(3);  // StartUp, then "login" replaces the open scenes
    // Without this check the count below could pass simply because the scene switch had not taken
    // place yet.
    EXPECT_NE(engine::SceneObject::Find("LoginRoot"), nullptr);
    EXPECT_EQ(ReporterCount(), 1);
}

TEST_F(ReporterTest, OutsideTestModeThereIsNoReporter) {
    // The template is present, so a count of zero comes from the mode and not from a missing
    // resource.
    WriteReporterTemplate();
    env.host->AddComponent<shell::Main>();
    EXPECT_FALSE(shell::Main::IsTestMode());
    EXPECT_EQ(ReporterCount(), 0);
    // A player's device: no request logging, and the log keeps errors only.
    EXPECT_FALSE(shell::CrashLogger::sIsTest());
    EXPECT_FALSE(engine::Log::Enabled());
    EXPECT_FALSE(shell::HttpManager::IsTestMode());
    // The crash logger is attached in either mode; only its test flag follows the decision.
    EXPECT_NE(env.host->GetComponent<shell::CrashLogger>(), nullptr);
}

TEST_F(ReporterTest, APackageWithoutTheTemplateIsNotedOnceAndStartUpGoesOn) {
    TurnTestModeOn();
    // Capturing starts before Main is added, because the warning is raised during AddComponent.
    LogCapture log;
    env.host->AddComponent<shell::Main>();
    // A second attempt to load the template would log again, so one warning in total means the
    // failure is remembered across components.
    engine::SceneObject::Create("Second")->AddComponent<shell::Main>();
    EXPECT_EQ(log.Messages(engine::LogType::Warning).size(), 1u);
    EXPECT_TRUE(log.Errors().empty());
    EXPECT_EQ(ReporterCount(), 0);
    // The game manager appears only once a frame has run, so this shows the start-up itself
    // survived the missing template.
    env.Frames();
    EXPECT_NE(env.facade().gameManager(), nullptr);
}

TEST(StartComponentTest, MainStartsUpOnItsFirstFrame) {
    ShellWorld env;
    env.WriteScene("login", testsupport::SceneWithObject("LoginRoot"));
    env.host->AddComponent<shell::Main>();
    // Adding the component settles the test mode but creates no game manager; that waits for the
    // first frame.
    EXPECT_EQ(env.facade().gameManager(), nullptr);
    env.Frames();
    ASSERT_NE(env.facade().gameManager(), nullptr);
    EXPECT_NE(engine::SceneObject::Find("LoginRoot"), nullptr);
    // The flag is static and shared by the whole process, so a value left over from a battle test
    // would show up here.
    EXPECT_FALSE(shell::MainBattleTest::isBattleTest);
}

TEST(StartComponentTest, MainBattleTestSetsItsFlagAndEntersTheBattleTest) {
    ShellWorld env;
    env.WriteScript("Main.lua", "MainBattleTest = function() battle = true end");
    env.host->AddComponent<shell::MainBattleTest>();
    env.Frames();
    EXPECT_TRUE(shell::MainBattleTest::isBattleTest);
    ASSERT_NE(env.facade().gameManager(), nullptr);
    // After one frame the manager exists but has no state yet; the battle procedure is entered on
    // the next frame, once "login" has loaded.
    EXPECT_EQ(env.facade().gameManager()->CurrentStateName(), std::nullopt);  // loading "login"
    env.Frames();
    EXPECT_EQ(env.facade().gameManager()->CurrentStateName(), "ProcInitBattleTest");
    // The flag is already set in the frame that enters the procedure, because the battle test
    // calls its script entry without a waiting frame.
    EXPECT_TRUE(env.facade().luaManager()->lua()->DoString<bool>("return battle"));
}

TEST(StartComponentTest, TestGuideMainStartsUpNormally) {
    ShellWorld env;
    env.host->AddComponent<shell::TestGuideMain>();
    env.Frames();
    ASSERT_NE(env.facade().gameManager(), nullptr);
    // The update procedure comes first; without an update server configured it goes on to
    // ProcInit within a few frames.
    for (int frame = 0; frame < 50 && env.facade().gameManager()->CurrentStateName() != "ProcInit";
         ++frame)
        env.Frames();
    // The 50 frames above are only a ceiling: the loop ends as soon as ProcInit is current, and a
    // procedure that gets stuck fails here instead of hanging the run.
    EXPECT_EQ(env.facade().gameManager()->CurrentStateName(), "ProcInit");
}

TEST(StartComponentTest, TheInstallerPutsTheRightComponentOnTheDefaultFirstScene) {
    for (bool battle : {false, true}) {
        // NoHost leaves out the usual host object, so the GameManager found below can only come
        // from the first scene. A new world per round keeps the two modes apart.
        ShellWorld env(ShellWorld::Options().BattleTest(battle).NoHost());
        shell::InstallStartComponents(*env.app);
        env.app->LoadFirstScene(*env.runtime);
        engine::SceneObject* gm = engine::SceneObject::Find("GameManager");
        ASSERT_NE(gm, nullptr);
        // Both components are checked in both rounds, so having the wrong one beside the right one
        // fails as well.
        EXPECT_EQ(gm->GetComponent<shell::Main>() != nullptr, !battle);
        EXPECT_EQ(gm->GetComponent<shell::MainBattleTest>() != nullptr, battle);
    }
}

TEST(StartComponentTest, AScenePackageCanNameTheStartComponentItself) {
    ShellWorld env(ShellWorld::Options().Config(R"({"firstScene": "boot"})").NoHost());
    env.WriteScene("boot", R"({"objects": [{"name": "GameManager", "components": [
        {"type": "Main"}, {"type": "UnDestroy"}]}]})");
    shell::InstallStartComponents(*env.app);
    env.app->LoadFirstScene(*env.runtime);
    engine::SceneObject* gm = engine::SceneObject::Find("GameManager");
    ASSERT_NE(gm, nullptr);
    EXPECT_NE(gm->GetComponent<shell::Main>(), nullptr);
    // The start-up keeps the host across the switch to "login" even though UnDestroy, added
    // after Main, only marks it after Main's first frame has already switched.
    env.Frames(3);
    EXPECT_NE(engine::SceneObject::Find("GameManager"), nullptr);
    EXPECT_NE(env.facade().gameManager(), nullptr);
}

}  // namespace
