// Whole-program start-up: brakmor on small packages written here boots the ten managers in
// order, runs "Main.lua" and "Main" through the procedures, lets script procedures take
// precedence, and keeps its frame loop running through script faults.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "e2e/e2e_package.h"
#include "support/test_support.h"

namespace {

using e2e::Count;
using e2e::RanAllFrames;
using testsupport::ProcessResult;

// GoogleTest makes a new fixture object for each test, so a script written by one test is not in
// the package of the next. Scripts have to be written before Run(), which returns the result of
// the finished process.
class StartUpE2eTest : public ::testing::Test {
  protected:
    void Script(const std::string& name, const std::string& code) { package.Script(name, code); }
    ProcessResult Run(int frames, std::vector<std::string> extra = {}) {
        return package.Run(frames, extra);
    }

    e2e::ScriptPackage package{"brakmor-e2e-start"};
};

TEST_F(StartUpE2eTest, CreatesTheTenManagersInOrderThenRunsMainOnce) {
    // The printed line shows what a script sees at the moment Main is called: IsTest is still nil
    // in a normal run, and ProcInit is the current state.
    Script("Main.lua", R"(
        Main = function()
            print("Main ran, IsTest=" .. tostring(IsTest) .. ", state=" .. tostring(LuaHelper.GetGameManager():CurrentStateName()))
        end
    )");
    ProcessResult r = Run(10);
    ASSERT_TRUE(RanAllFrames(r, 10)) << r.err;
    const char* order[] = {"Versionmanager", "NetworkManager",  "LuaManager",  "SoundManager",
                           "TimeManager",    "ResourceManager", "GameManager", "ThreadManager",
                           "EventManager",   "HttpManager"};
    // Each search starts where the previous name was found, so a manager created before its
    // predecessor counts as missing. Since the names differ, starting at the hit itself cannot
    // match the same line twice.
    std::size_t at = 0;
    for (const char* name : order) {
        std::size_t next = r.err.find(std::string("Manager ") + name + " created", at);
        ASSERT_NE(next, std::string::npos) << name << " missing or out of order:\n" << r.err;
        at = next;
    }
    EXPECT_EQ(Count(r.out, "Main ran"), 1u) << r.out;
    EXPECT_NE(r.out.find("Main ran, IsTest=nil, state=ProcInit"), std::string::npos) << r.out;
    EXPECT_EQ(r.err.find("[E]"), std::string::npos) << r.err;
}

TEST_F(StartUpE2eTest, AScriptProcedureTakesPrecedenceOverTheBuiltInOfTheSameName) {
    // Were the built-in ProcInit used, it would restart the VM and call Main again and again.
    Script("Main.lua", R"(
        mains = (mains or 0) + 1
        ProcInit = { new = function()
            return { __cname = "ProcInit", onBegin = function(self, p)
                print("script ProcInit began with " .. tostring(p[1]) .. ", state " ..
                      LuaHelper.GetGameManager():CurrentState().type)
            end }
        end }
        Main = function()
            print("Main " .. mains)
            LuaHelper.GetGameManager():ChangeState("ProcInit", nil, { "param" })
        end
    )");
    ProcessResult r = Run(12);
    ASSERT_TRUE(RanAllFrames(r, 12)) << r.err;
    // The two counts work together. A second call of Main in a restarted VM would print "Main 1"
    // again, and one after Main.lua ran twice in the same VM would print "Main 2"; the shorter
    // text "Main " matches both.
    EXPECT_EQ(Count(r.out, "Main 1"), 1u) << r.out;
    EXPECT_EQ(Count(r.out, "Main "), 1u) << r.out;
    // The third argument of ChangeState arrives as the table p, so p[1] is "param". The state's
    // type already reads ProcInit while onBegin runs.
    EXPECT_NE(r.out.find("script ProcInit began with param, state ProcInit"), std::string::npos)
        << r.out;
}

TEST_F(StartUpE2eTest, AnUnknownProcedureNameIsLoggedAsWrongType) {
    // Main asks for the unknown state once, so one log line is expected, and the remaining frames
    // must still run.
    Script("Main.lua",
           R"(Main = function() LuaHelper.GetGameManager():ChangeState("ProcNowhere") end)");
    ProcessResult r = Run(8);
    ASSERT_TRUE(RanAllFrames(r, 8)) << r.err;
    EXPECT_EQ(Count(r.err, "Wrong Type: ProcNowhere"), 1u) << r.err;
}

TEST_F(StartUpE2eTest, AnErrorInProcessIsLoggedWithATracebackWhileTheFrameLoopGoesOn) {
    // The counter is raised and the text printed before error(), so the message on the 40th call
    // appears only if the 39 errors before it did not stop process from being called.
    Script("Main.lua", R"(
        Failing = { new = function() return { __cname = "Failing", process = function(self)
            n = (n or 0) + 1
            if n == 40 then print("still running at frame 40") end
            error("process exploded")
        end } end }
        Main = function() LuaHelper.GetGameManager():ChangeState("Failing") end
    )");
    // 60 frames leave room for the frames that start-up takes before the 40th call of process.
    ProcessResult r = Run(60);
    ASSERT_TRUE(RanAllFrames(r, 60)) << r.err;
    EXPECT_NE(r.out.find("still running at frame 40"), std::string::npos) << r.out;
    EXPECT_NE(r.err.find("process exploded"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("stack traceback"), std::string::npos) << r.err;
    // The same error every frame is folded, not printed fifty times, and its traceback shows
    // once.
    EXPECT_LT(Count(r.err, "process exploded"), 8u) << r.err;
    EXPECT_EQ(Count(r.err, "stack traceback"), 1u) << r.err;
}

TEST_F(StartUpE2eTest, AMissingMainLuaIsLoggedAndTheFrameLoopKeepsRunning) {
    // A package with scripts, but no Main.lua among them (one with nothing in assets/data/ is
    // no installed package and ends the start-up).
    Script("Other.lua", "return 1");
    // The missing file must be named in the log, and the run must still reach its 20 frames.
    ProcessResult r = Run(20);
    ASSERT_TRUE(RanAllFrames(r, 20)) << r.err;
    EXPECT_NE(r.err.find("Main.lua"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("[X]"), std::string::npos) << r.err;
}

TEST_F(StartUpE2eTest, AMainThatIsNotAFunctionIsLoggedAndTheFrameLoopKeepsRunning) {
    // The chunk itself compiles and runs; the fault shows only when Main is to be called. The
    // quotes in the searched text keep a mention of Main.lua from matching.
    Script("Main.lua", "Main = 'not a function'");
    ProcessResult r = Run(20);
    ASSERT_TRUE(RanAllFrames(r, 20)) << r.err;
    EXPECT_NE(r.err.find("'Main'"), std::string::npos) << r.err;
}

TEST_F(StartUpE2eTest, ASyntaxErrorInMainLuaIsLoggedAndTheFrameLoopKeepsRunning) {
    // The chunk ends inside the parameter list, so it does not compile and no Main is ever
    // defined.
    Script("Main.lua", "Main = function(\n");
    ProcessResult r = Run(20);
    ASSERT_TRUE(RanAllFrames(r, 20)) << r.err;
    EXPECT_NE(r.err.find("Main.lua"), std::string::npos) << r.err;
}

TEST_F(StartUpE2eTest, TheBattleTestRunsMainBattleTestWithoutAnyServer) {
    // Both entry functions exist, so the output tells which one was chosen. IsTest is true here,
    // while the normal run in the first test sees nil.
    Script("Main.lua", R"(
        Main = function() print("normal Main") end
        MainBattleTest = function() print("battle test, IsTest=" .. tostring(IsTest)) end
    )");
    ProcessResult r = Run(6, {"--battle-test"});
    ASSERT_TRUE(RanAllFrames(r, 6)) << r.err;
    EXPECT_NE(r.out.find("battle test, IsTest=true"), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find("normal Main"), std::string::npos) << r.out;
}

TEST_F(StartUpE2eTest, QuittingReachesTheScriptsQuitHook) {
    // Nothing asks the program to quit: the six frames run out, and the global hook must be called
    // on that way out as well.
    Script("Main.lua", R"(
        Main = function() end
        function CSCall_OnApplicationQuit() print("quit hook ran") end
    )");
    ProcessResult r = Run(6);
    ASSERT_TRUE(RanAllFrames(r, 6)) << r.err;
    EXPECT_NE(r.out.find("quit hook ran"), std::string::npos) << r.out;
}

}  // namespace
