// The init procedures hand over to the scripts: a fresh VM, "Main.lua", then "Main" (or
// "MainBattleTest" with "IsTest" set); a broken entry is logged and the frame loop goes on;
// leaving either procedure announces "ui_lua_start".

#include <gtest/gtest.h>

#include <string>

#include "boot/main_battle_test.h"
#include "boot/proc_init.h"
#include "boot/proc_test_guide.h"
#include "core/event_manager.h"
#include "core/game_manager.h"
#include "engine/engine_test_util.h"
#include "net/network_manager.h"
#include "resources/resource_manager.h"
#include "support/shell/shell_world.h"

namespace {

using enginetest::LogCapture;
using testsupport::ShellWorld;

// Sets up the managers directly instead of through a start component, so each test can change
// procedure itself and count the frames that follow.
class ProcInitTest : public ::testing::Test {
  protected:
    void SetUp() override {
        auto& facade = env.facade();
        facade.AddManager<shell::NetworkManager>(shell::ManagerName::Network);
        facade.AddManager<shell::ResourceManager>(shell::ManagerName::Resource);
        events = facade.AddManager<shell::EventManager>(shell::ManagerName::Event);
        game = env.Game();
        env.Lua();
        // Spends a frame here, so that the frames a test counts begin with its own ChangeState.
        env.Frames();
    }
    // Looked up afresh on each call because ProcInit replaces the VM; a reference kept from before
    // the restart must not be used afterwards.
    bridge::LuaState* Vm() { return env.facade().luaManager()->lua(); }
    bool ErrorMentions(const LogCapture& log, const std::string& text) {
        for (const auto& e : log.Errors())
            if (e.find(text) != std::string::npos) return true;
        // An empty log also ends here, so a failure that was never logged fails the expectation.
        return false;
    }

    ShellWorld env;
    shell::EventManager* events = nullptr;
    shell::GameManager* game = nullptr;
};

TEST_F(ProcInitTest, WaitsOneFrameThenRestartsTheVmRunsMainLuaAndCallsMain) {
    // Counts instead of setting a flag, so a second call of Main would give 2 and fail the check
    // for 1.
    env.WriteScript("Main.lua", "Main = function() started = (started or 0) + 1 end");
    bridge::LuaState& old = env.StartVm();
    // This global marks the old VM: as long as it can be read there was no restart, and once it is
    // nil the VM is a new one.
    old.DoString("leftover = true");
    game->ChangeState("ProcInit");
    env.Frames();  // ProcInit begins
    EXPECT_EQ(game->CurrentStateName(), "ProcInit");
    EXPECT_TRUE(Vm()->DoString<bool>("return leftover == true and started == nil"));
    env.Frames();  // its routine's one-frame wait is over
    EXPECT_TRUE(Vm()->DoString<bool>("return leftover == nil and started == 1"));
}

TEST_F(ProcInitTest, AMissingMainLuaIsLoggedAndTheFrameLoopGoesOn) {
    LogCapture log;
    game->ChangeState("ProcInit");
    env.Frames(2);
    EXPECT_TRUE(ErrorMentions(log, "Main.lua")) << "no error names the missing file";
    env.Frames(3);
    // A failed entry does not leave the procedure, and a VM is still there for whatever runs next.
    EXPECT_EQ(game->CurrentStateName(), "ProcInit");
    EXPECT_NE(Vm(), nullptr);
}

TEST_F(ProcInitTest, AMainThatIsNotAFunctionIsLoggedAndTheFrameLoopGoesOn) {
    // The three scripts leave Main as a number, as nil and as a table.
    for (const char* script : {"Main = 42", "-- defines nothing", "Main = { }"}) {
        env.WriteScript("Main.lua", script);
        // One capture per script, so an error logged for an earlier script cannot satisfy a later
        // round.
        LogCapture log;
        game->ChangeState("ProcInit");
        env.Frames(2);
        // The quotes are part of the search text, which keeps a message that merely mentions
        // Main.lua from matching.
        EXPECT_TRUE(ErrorMentions(log, "'Main'")) << script;
        env.Frames();
    }
}

TEST_F(ProcInitTest, AScriptErrorInMainIsLoggedWithItsTraceback) {
    env.WriteScript("Main.lua", "Main = function() local t = nil; return t.field end");
    LogCapture log;
    game->ChangeState("ProcInit");
    env.Frames(2);
    // All three conditions must hold for the same log line; an exception without its traceback, or
    // a traceback belonging to another error, does not count.
    bool traced = false;
    for (const auto& line : log.Lines())
        traced = traced || (line.type == engine::LogType::Exception &&
                            line.stack.find("stack traceback") != std::string::npos &&
                            line.message.find("attempt to index") != std::string::npos);
    EXPECT_TRUE(traced);
}

TEST_F(ProcInitTest, LeavingTheInitProceduresAnnouncesThatTheScriptsHaveStarted) {
    env.WriteScript("Main.lua", "Main = function() end\nMainBattleTest = function() end");
    int announced = 0;
    events->AddEventListener("ui_lua_start", [&](const shell::ScriptValue& p) {
        EXPECT_TRUE(p.IsNone());
        ++announced;
    });
    for (const char* proc : {"ProcInit", "ProcInitBattleTest"}) {
        game->ChangeState(proc);
        env.Frames(2);
        // Read after the procedure has run, so the comparison covers only what leaving it
        // announces.
        const int before = announced;
        // A name with no procedure behind it still leaves the current one. No frame runs before
        // the check, so the event has to be sent during the call itself.
        game->ChangeState("NoSuchProc");
        EXPECT_EQ(announced, before + 1) << proc;
    }
}

TEST_F(ProcInitTest, TheBattleTestBeginsTheScriptsWithoutWaitingAndSetsIsTest) {
    // The entry function copies IsTest at the moment it is called, so battle is true only if the
    // flag was set beforehand. Main would set its own global, which shows that it stays uncalled.
    env.WriteScript("Main.lua", R"(
        MainBattleTest = function() battle = IsTest end
        Main = function() main = true end
    )");
    game->ChangeState("ProcInitBattleTest");
    env.Frames();  // onBegin: the scripts run at once
    ASSERT_NE(Vm(), nullptr);
    EXPECT_TRUE(Vm()->DoString<bool>("return battle == true and main == nil"));
}

TEST_F(ProcInitTest, TheGuidedTestProcedureRunsItsOwnEntryFileWhenInserted) {
    // No Main.lua is written, so guided can only come from this file.
    env.WriteScript("TestGuideMain.lua", "Main = function() guided = true end");
    // The procedure has to be inserted before ChangeState can name it.
    game->ctrl().insertProc(std::make_shared<shell::ProcTestGuide>());
    game->ChangeState("ProcTestGuide");
    env.Frames();
    ASSERT_NE(Vm(), nullptr);
    EXPECT_TRUE(Vm()->DoString<bool>("return guided"));
}

}  // namespace
