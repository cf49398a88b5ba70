// Script procedures: "<name>.new" takes precedence over the built-in procedure, the table's
// optional hooks get the table and a parameter list, and the table is let go after onEnd.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "bridge/lua_error.h"
#include "core/game_manager.h"
#include "core/lua_proc.h"
#include "engine/engine_test_util.h"
#include "resources/resource_manager.h"
#include "support/shell/shell_world.h"
#include "update/proc_update.h"

namespace {

using enginetest::LogCapture;
using testsupport::ShellWorld;

// Starts each test with a world that has a resource manager, a game manager and a running script
// VM. game and lua are plain pointers to what env handed out, so they must not be used once env
// has let go of the object.
class LuaProcTest : public ::testing::Test {
  protected:
    // The resource manager is added before the game manager is used, and the closing Frames call
    // gets the start-up over with, so that the frames a test counts are its own.
    void SetUp() override {
        env.facade().AddManager<shell::ResourceManager>(shell::ManagerName::Resource);
        game = env.Game();
        lua = &env.StartVm();
        env.Frames();
    }
    void Run(const std::string& code) { lua->DoString(code); }
    template <class T>
    T Get(const std::string& expr) {
        // The text is put behind "return", so it must be a single expression. Checks that need
        // statements wrap them in a function that is called on the spot.
        return lua->DoString<T>("return " + expr);
    }

    ShellWorld env;
    shell::GameManager* game = nullptr;
    bridge::LuaState* lua = nullptr;
};

// A class table whose instances record each hook with the arguments they got.
constexpr const char* kRecordingClass = R"(
    calls = {}
    local function note(name) return function(self, params)
        calls[#calls + 1] = { name = name, self = self, params = params }
    end end
    Recording = {}
    Recording.new = function()
        return { __cname = "Recording", onBegin = note("onBegin"), process = note("process"),
                 fixedUpdate = note("fixedUpdate"), onEnd = note("onEnd") }
    end
)";

TEST_F(LuaProcTest, BeforeAnyScriptDefinesItTheBuiltInUpdateProcedureIsFound) {
    // SetUp has already started a VM. Without it there is no script class to ask for, so the
    // lookup must end at the built-in procedure; lua, Run and Get are not to be used after this.
    env.Lua()->DestroyLua();
    EXPECT_NE(dynamic_cast<shell::ProcUpdate*>(game->ctrl().findProc("ProcUpdate").get()), nullptr);
}

TEST_F(LuaProcTest, AScriptClassOfTheSameNameTakesPrecedenceOverTheBuiltIn) {
    Run(R"(
        ProcUpdate = {}
        ProcUpdate.new = function()
            return { __cname = "ProcUpdate", onBegin = function(self, p) began = p[1] .. "/" .. p[2] end }
        end
    )");
    auto found = game->ctrl().findProc("ProcUpdate");
    // Both procedures report the type "ProcUpdate", so only the cast tells the script one from the
    // built-in one.
    ASSERT_NE(dynamic_cast<shell::LuaProc*>(found.get()), nullptr);
    EXPECT_EQ(found->type(), "ProcUpdate");

    // nullopt stands for no scene list. The parameters arrive as a Lua list counted from 1, so
    // p[1] is "a", p[2] is 2, and the hook joins them to "a/2".
    game->ChangeState("ProcUpdate", std::nullopt, {shell::ScriptValue("a"), shell::ScriptValue(2)});
    env.Frames();
    EXPECT_EQ(Get<std::string>("began"), "a/2");
    EXPECT_NE(dynamic_cast<shell::LuaProc*>(game->CurrentState().get()), nullptr);
}

TEST_F(LuaProcTest, ANewThatFailsOrReturnsNoTableFallsBackToTheBuiltInProcedure) {
    // A value that is no class, or a new that gives no table, is passed over in silence; only a
    // new that raises an error leaves a warning. In each case the lookup still succeeds with the
    // built-in procedure.
    struct Case {
        const char* script;
        bool logsWarning;
    } cases[] = {
        {"ProcInit = { new = function() return 42 end }", false},
        {"ProcInit = { new = 'not a function' }", false},
        {"ProcInit = 7", false},
        {"ProcInit = { new = function() error('broken class') end }", true},
    };
    for (const Case& c : cases) {
        Run(c.script);
        // Created after the script has run, so that only messages from the lookup itself are
        // counted.
        LogCapture log;
        auto found = game->ctrl().findProc("ProcInit");
        EXPECT_EQ(found->type(), "ProcInit") << c.script;
        EXPECT_EQ(dynamic_cast<shell::LuaProc*>(found.get()), nullptr) << c.script;
        EXPECT_TRUE(log.Errors().empty()) << c.script;
        EXPECT_EQ(log.Messages(engine::LogType::Warning).size(), c.logsWarning ? 1u : 0u)
            << c.script;
    }
}

TEST_F(LuaProcTest, HooksGetTheTableAndAParameterListEmptyExceptForOnBegin) {
    Run(kRecordingClass);
    game->ChangeState("Recording", std::nullopt,
                      {shell::ScriptValue(true), shell::ScriptValue("p")});
    env.Frames(2);
    // No procedure has this name, yet the switch still ends the running one. No frame follows
    // before the calls are read, so onEnd must have run inside ChangeState.
    game->ChangeState("NoSuchProc");

    const int n = Get<int>("#calls");
    // One call of each of the four hooks is the least there can be; how often process and
    // fixedUpdate run in two frames is left open.
    ASSERT_GE(n, 4);
    EXPECT_EQ(Get<std::string>("calls[1].name"), "onBegin");
    EXPECT_EQ(Get<int>("#calls[1].params"), 2);
    EXPECT_TRUE(Get<bool>("calls[1].params[1] == true and calls[1].params[2] == 'p'"));
    EXPECT_EQ(Get<std::string>("calls[#calls].name"), "onEnd");
    // Every hook was called on the same instance with a list; all but onBegin's are empty.
    EXPECT_TRUE(Get<bool>(R"((function()
        for i = 2, #calls do
            local c = calls[i]
            if c.self ~= calls[1].self or type(c.params) ~= 'table' or #c.params ~= 0 then return false end
        end
        return true end)())"));
    // Collects the names as a set, since neither the order nor the number of the calls between
    // onBegin and onEnd is fixed.
    EXPECT_TRUE(Get<bool>(R"((function()
        local seen = {}
        for _, c in ipairs(calls) do seen[c.name] = true end
        return seen.process and seen.fixedUpdate end)())"));
}

TEST_F(LuaProcTest, ATableWithoutHooksIsAcceptedAndItsMissingHooksDoNothing) {
    Run(R"(Bare = { new = function() return { __cname = "Bare" } end })");
    LogCapture log;
    game->ChangeState("Bare");
    env.Frames(3);
    EXPECT_EQ(game->CurrentStateName(), "Bare");
    // Switching to the same name ends the old table and begins a new one, so the missing onEnd and
    // onBegin are both passed through.
    game->ChangeState("Bare");
    env.Frames();
    EXPECT_TRUE(log.Errors().empty());
    EXPECT_TRUE(log.Messages(engine::LogType::Warning).empty());
}

TEST_F(LuaProcTest, EachSwitchMakesANewTableAndOnEndLetsTheOldOneGo) {
    // made counts the calls of new and each table keeps its number. The ids 1 and 2 below
    // therefore also show that one switch calls new just once.
    Run(R"(
        made = 0
        Counted = { new = function() made = made + 1; return { __cname = "Counted", id = made } end }
    )");
    game->ChangeState("Counted");
    env.Frames();
    // This shared pointer keeps the procedure object alive past the switch, so the test can look
    // at it after its table is gone.
    auto first = std::dynamic_pointer_cast<shell::LuaProc>(game->CurrentState());
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->LuaObject().Get<int>("id"), 1);

    game->ChangeState("Counted");
    // Checked before another frame runs: the table is released by the time ChangeState returns.
    EXPECT_FALSE(first->LuaObject().IsValid());
    EXPECT_EQ(first->type(), "Counted");  // the name stays readable
    env.Frames();
    auto second = std::dynamic_pointer_cast<shell::LuaProc>(game->CurrentState());
    ASSERT_NE(second, nullptr);
    EXPECT_NE(second, first);
    EXPECT_EQ(second->LuaObject().Get<int>("id"), 2);
}

TEST_F(LuaProcTest, ATableInheritsItsNameAndHooksThroughItsMetatable) {
    // The instance is an empty table. Its name and its process hook are reachable only through
    // __index, so a raw lookup would find neither.
    Run(R"(
        Base = { __cname = "Derived", process = function(self) ticks = (ticks or 0) + 1 end }
        Base.__index = Base
        Derived = { new = function() return setmetatable({}, Base) end }
    )");
    game->ChangeState("Derived");
    env.Frames(3);
    EXPECT_EQ(game->CurrentStateName(), "Derived");
    // The first of the three frames only enters the procedure; process runs in the other two.
    EXPECT_EQ(Get<int>("ticks"), 2);
}

TEST_F(LuaProcTest, AScriptErrorInAHookReachesTheCallerAsALuaError) {
    Run(R"(Failing = { new = function() return { __cname = "Failing",
        process = function(self) error("process failed") end } end })");
    game->ChangeState("Failing");
    // This frame enters the procedure without calling process, so the error first shows up in the
    // direct call below.
    env.Frames();
    auto proc = game->CurrentState();
    ASSERT_NE(proc, nullptr);
    try {
        // Called outside the frame loop, which would catch and log the error instead of passing it
        // on.
        proc->process();
        FAIL() << "no error";
    } catch (const bridge::LuaError& e) {
        // Lua puts the script position in front of the text given to error, so the message is
        // searched and not compared whole.
        EXPECT_NE(e.Message().find("process failed"), std::string::npos);
        EXPECT_NE(e.Traceback().find("stack traceback"), std::string::npos);
    }
}

TEST_F(LuaProcTest, AScriptErrorInProcessIsLoggedEveryFrameAndTheFrameLoopGoesOn) {
    Run(R"(
        Failing = { new = function() return { __cname = "Failing",
            process = function(self) frames = (frames or 0) + 1; error("boom") end } end }
    )");
    game->ChangeState("Failing");
    env.Frames();
    // The frame before this entered the procedure. Each of the three captured frames then calls
    // process once, which gives three calls and three reports.
    LogCapture log;
    env.Frames(3);
    EXPECT_EQ(Get<int>("frames"), 3);
    int reported = 0;
    for (const auto& line : log.Lines()) {
        // Other kinds of log lines may come in between and are not counted.
        if (line.type != engine::LogType::Exception) continue;
        ++reported;
        EXPECT_NE(line.message.find("boom"), std::string::npos);
        EXPECT_NE(line.stack.find("stack traceback"), std::string::npos);
    }
    EXPECT_EQ(reported, 3);
    // A failing hook does not end the procedure; it stays current and is called again in the next
    // frame.
    EXPECT_EQ(game->CurrentStateName(), "Failing");
}

// The scripts' own view: ChangeState with a scene list and parameters, CurrentState with
// its LuaObject, CurrentStateName none during a switch.
TEST_F(LuaProcTest, TheScriptsSwitchAndReadTheCurrentProcedureThroughTheBinding) {
    // The scene has to exist before the script asks for it. Its root object is looked up at the
    // end to show that the switch loaded it.
    env.WriteScene("arena", testsupport::SceneWithObject("ArenaRoot"));
    lua->Set("gm", game);
    Run(R"(
        Arena = { new = function() return { __cname = "Arena", onBegin = function(self, p) arg1 = p[1] end } end }
        gm:ChangeState("Arena", { "arena" }, { "hello" })
        during = gm:CurrentStateName()
        duringState = gm:CurrentState()
    )");
    // ChangeState returns while the switch is still under way, so the script saw neither a name
    // nor a state; both appear after the next frames.
    EXPECT_TRUE(Get<bool>("during == nil and duringState == nil"));
    env.Frames();
    EXPECT_EQ(Get<std::string>("arg1"), "hello");
    EXPECT_EQ(Get<std::string>("gm:CurrentStateName()"), "Arena");
    EXPECT_EQ(Get<std::string>("gm:CurrentState().type"), "Arena");
    EXPECT_EQ(Get<std::string>("gm:CurrentState().LuaObject.__cname"), "Arena");
    EXPECT_NE(engine::SceneObject::Find("ArenaRoot"), nullptr);

    // A built-in procedure, requested with the optional arguments left out, shows its type.
    class Plain : public shell::Proc {
      public:
        std::string type() const override { return "PlainProc"; }
    };
    // The procedure has to be registered first, because ChangeState looks it up by the name that
    // type() returns.
    game->ctrl().insertProc(std::make_shared<Plain>());
    Run(R"(gm:ChangeState("PlainProc"))");
    env.Frames();
    // The script reads type in the same way for a C++ procedure as for one made from a table.
    EXPECT_EQ(Get<std::string>("gm:CurrentState().type"), "PlainProc");
    EXPECT_EQ(Get<std::string>("gm:CurrentStateName()"), "PlainProc");
}

}  // namespace
