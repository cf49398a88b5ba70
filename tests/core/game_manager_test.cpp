// The game manager's engine hooks: never-sleep screen, the frame-rate meter ticked every frame,
// focus, pause and quit handed to the scripts (missing functions skipped silently), and the
// line it leaves when destroyed.

#include <gtest/gtest.h>

#include <string>

#include "core/app_facade.h"
#include "core/game_manager.h"
#include "engine/engine_test_util.h"
#include "engine/screen.h"
#include "render/fps_calculator.h"
#include "support/shell/shell_world.h"

namespace {

using enginetest::LogCapture;
using testsupport::ShellWorld;

TEST(GameManagerTest, KeepsTheScreenAwakeFromItsCreation) {
    ShellWorld env;
    ASSERT_NE(env.app->Screen().SleepTimeout(), engine::Screen::kNeverSleep);
    env.Game();
    EXPECT_EQ(env.app->Screen().SleepTimeout(), engine::Screen::kNeverSleep);
}

TEST(GameManagerTest, TicksTheFrameRateMeterWithEachFramesDeltaTime) {
    ShellWorld env;  // 0.125 s per frame: 8 frames per second
    env.Game();
    env.Frames();  // the manager's first frame
    // Whatever earlier frames left in the window, two full windows of 8 fps publish 8.
    env.Frames(2 * shell::FPSCalculator::kWindowFrames);
    EXPECT_EQ(shell::FPSCalculator::Instance().MediumFps(), 8);
}

TEST(GameManagerTest, ForwardsFocusPauseAndQuitToTheScripts) {
    ShellWorld env;
    env.Game();
    bridge::LuaState& lua = env.StartVm();
    lua.DoString(R"(
        seen = {}
        function CSCall_OnApplicationFocus(f) seen[#seen + 1] = "focus:" .. tostring(f) end
        function CSCall_OnApplicationPause(p) seen[#seen + 1] = "pause:" .. tostring(p) end
        function CSCall_OnApplicationQuit(...) seen[#seen + 1] = "quit:" .. select("#", ...) end
    )");
    env.Frames();
    env.runtime->SetFocus(false);
    env.runtime->SetPause(true);
    env.runtime->SetPause(false);
    env.runtime->SetFocus(true);
    shell::AppFacade::isShuttingDown = false;
    env.runtime->RequestQuit();
    env.Frames();
    EXPECT_TRUE(shell::AppFacade::isShuttingDown);
    EXPECT_EQ(lua.DoString<std::string>("return table.concat(seen, ',')"),
              "focus:false,pause:true,pause:false,focus:true,quit:0");
    shell::AppFacade::isShuttingDown = false;
}

TEST(GameManagerTest, MissingScriptHooksAndAMissingVmAreSkippedSilently) {
    ShellWorld env;
    env.Game();
    env.Frames();
    LogCapture log;
    env.runtime->SetFocus(false);  // no VM yet
    env.StartVm();                 // a VM without the functions
    env.runtime->SetFocus(true);
    env.runtime->SetPause(true);
    env.runtime->RequestQuit();
    env.Frames();
    EXPECT_TRUE(log.Errors().empty());
    EXPECT_TRUE(log.Messages(engine::LogType::Warning).empty());
    shell::AppFacade::isShuttingDown = false;
}

TEST(GameManagerTest, AnErrorInAScriptHookComesOutOfTheHook) {
    ShellWorld env;
    env.Game();
    env.StartVm().DoString("function CSCall_OnApplicationPause(p) error('pause failed') end");
    env.Frames();
    LogCapture log;
    env.runtime->SetPause(true);
    bool reported = false;
    for (const auto& e : log.Errors())
        reported = reported || e.find("pause failed") != std::string::npos;
    EXPECT_TRUE(reported);
}

TEST(GameManagerTest, LogsItsDestruction) {
    ShellWorld env;
    shell::GameManager* gm = env.Game();
    LogCapture log;
    engine::Object::DestroyImmediate(gm);
    EXPECT_EQ(log.Messages(engine::LogType::Log),
              (std::vector<std::string>{"~GameManager was destroyed"}));
}

}  // namespace
