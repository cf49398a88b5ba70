// The Lua manager: VM start with modules and search paths, restarts, destruction (twice), GC
// without a VM, the per-frame driver and the script routines it hosts, and the exception
// reporter.

#include "scripting/lua_manager.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "engine/behaviour.h"
#include "scripting/lua_exception_reporter.h"
#include "scripting/lua_looper.h"
#include "scripting/scripting_fixture.h"

namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;

// GoogleTest builds a new fixture for each test, so the World, its App and its runtime start
// afresh. World registers the Lua manager but does not start a VM; a test calls world.StartLua()
// first if it needs one.
class LuaManagerTest : public ::testing::Test {
  protected:
    scriptingtest::World world;
};

TEST_F(LuaManagerTest, NoVmUntilInitStart) {
    EXPECT_EQ(world.manager().lua(), nullptr);
    EXPECT_EQ(world.manager().loop(), nullptr);
    // The loader belongs to the stage before InitStart, while the VM and the driver do not exist
    // yet.
    ASSERT_NE(world.manager().loader(), nullptr);
    // Without a VM the error is expected as std::runtime_error. With a VM running, a missing file
    // is expected as bridge::LuaError instead, see the DoFile test below.
    EXPECT_THROW(world.manager().DoFile("Main.lua"), std::runtime_error);
}

TEST_F(LuaManagerTest, InitStartOpensTheNativeModulesAndSetsTheSearchPaths) {
    auto& lua = world.StartLua();
    const char* modules[] = {"pb", "lpeg", "bit", "socket.core", "cjson", "cjson.safe"};
    for (const char* m : modules) {
        EXPECT_EQ(lua.DoString<std::string>(std::string("return type(require('") + m + "'))"),
                  "table")
            << m;
    }
    EXPECT_EQ(lua.DoString<std::string>("return require('cjson').encode({1, 2})"), "[1,2]");
    // The unfinished object "{" makes cjson.safe return nil where plain cjson would raise an
    // error, so this tells the two modules apart.
    EXPECT_TRUE(lua.DoString<bool>("return require('cjson.safe').decode('{') == nil"));
    // ElementsAre compares the order too: the scripts' own folder has to come before the bridge
    // folder.
    EXPECT_THAT(world.manager().loader()->SearchPaths(),
                ElementsAre("Lua64/?.lua", "Lua64/bridge/?.lua"));
    EXPECT_TRUE(lua.IsStarted());
    // Standard Lua has no coroutine.start, so finding it shows that the support scripts have run
    // by the time InitStart returns.
    EXPECT_EQ(lua.DoString<std::string>("return type(coroutine.start)"), "function");
}

TEST_F(LuaManagerTest, InitStartRegistersTheBindingTable) {
    auto& lua = world.StartLua();
    const char* classes[] = {"GameObject",  "Transform",  "Time", "LuaBehaviour", "LuaHelper",
                             "LoadManager", "LoadSource", "Util", "LuaUtil",      "PlayerPrefs",
                             "Application", "Screen",     "Debug"};
    // An unregistered class reads as a nil global, so the comparison yields "nil" instead of
    // "table" and the streamed name tells which one is absent.
    for (const char* c : classes)
        EXPECT_EQ(lua.DoString<std::string>(std::string("return type(") + c + ")"), "table") << c;
    EXPECT_EQ(lua.DoString<int>("return LoadSource.Data"), 2);
}

TEST_F(LuaManagerTest, TheDriverIsAddedToTheHostAndGivenTheVm) {
    world.StartLua();
    shell::LuaLooper* loop = world.manager().loop();
    ASSERT_NE(loop, nullptr);
    EXPECT_EQ(&loop->Owner(), &world.host());
    EXPECT_EQ(loop->luaState(), world.manager().lua());
}

TEST_F(LuaManagerTest, DestroyLuaTwiceIsHarmlessAndGcWithoutVmDoesNothing) {
    world.StartLua();
    // A Handle is used because it can still be tested after the component has been destroyed; a
    // raw pointer from loop() would dangle.
    engine::Handle<shell::LuaLooper> loop(world.manager().loop());
    world.manager().DestroyLua();
    EXPECT_EQ(world.manager().lua(), nullptr);
    EXPECT_EQ(world.manager().loop(), nullptr);
    world.manager().DestroyLua();
    world.manager().LuaGC();
    // The manager drops its loop() pointer at once, but the component itself is checked after a
    // frame has passed. The frame also shows that stepping works with no VM.
    world.Frames(1);
    EXPECT_FALSE(loop) << "the driver is destroyed with the VM";
    EXPECT_EQ(world.manager().lua(), nullptr);
}

TEST_F(LuaManagerTest, ARestartLeavesNothingOfTheOldVmAndKeepsOneSetOfSearchPaths) {
    auto& first = world.StartLua();
    first.DoString("leftover = 1");
    world.manager().DestroyLua();
    auto& second = world.StartLua();
    EXPECT_TRUE(second.DoString<bool>("return leftover == nil"));
    // Two paths are set per start, so a restart that appended to the old list would show 4 here.
    // The loader and the new VM are checked separately because each reports its own list.
    EXPECT_EQ(world.manager().loader()->SearchPaths().size(), 2u);
    EXPECT_EQ(second.SearchPaths().size(), 2u);
    world.Frames(2);
    EXPECT_NE(world.manager().loop(), nullptr);
}

TEST_F(LuaManagerTest, GcCollectsGarbage) {
    auto& lua = world.StartLua();
    // Clearing junk leaves 20000 small tables unreachable but not necessarily freed, so the size
    // read next still includes garbage for LuaGC to reclaim.
    lua.DoString("junk = {} for i = 1, 20000 do junk[i] = { i } end junk = nil");
    const std::size_t before = lua.MemoryBytes();
    world.manager().LuaGC();
    EXPECT_LT(lua.MemoryBytes(), before);
}

TEST_F(LuaManagerTest, DoFileRunsThroughTheLoaderAndReturnsTheTypedResult) {
    // The folder is written in lower case while the search path says "Lua64/?.lua", so the test
    // also depends on the lookup coping with that difference.
    world.PackageFile("lua64/Calc.lua", "return 6 * 7");
    world.StartLua();
    EXPECT_EQ(world.manager().DoFile<int>("Calc.lua"), 42);
    EXPECT_THROW(world.manager().DoFile("Missing.lua"), bridge::LuaError);
}

// World's clock advances 0.1 s per frame. The wait of 0.25 s is still pending after two frames
// (0.2 s) and ends in the third (0.3 s); coroutine.step then needs one more frame. The wait of 100
// s keeps one routine alive, so DestroyLua has something to stop.
TEST_F(LuaManagerTest, ScriptRoutinesWaitOnVirtualTimeAndStopWithTheVm) {
    auto& lua = world.StartLua();
    lua.DoString(R"(
        steps = {}
        coroutine.start(function()
            steps[#steps + 1] = 'start'
            coroutine.wait(0.25)
            steps[#steps + 1] = 'waited'
            coroutine.step()
            steps[#steps + 1] = 'stepped'
            coroutine.wait(100)
            steps[#steps + 1] = 'never'
        end)
    )");
    // Reads through the reference to the running VM, so it must not be called after DestroyLua.
    auto steps = [&] { return lua.Get<std::vector<std::string>>("steps"); };
    EXPECT_THAT(steps(), ElementsAre("start"));
    world.Frames(2);  // 0.2 s
    EXPECT_THAT(steps(), ElementsAre("start"));
    world.Frames(1);  // 0.3 s
    EXPECT_THAT(steps(), ElementsAre("start", "waited"));
    world.Frames(1);
    EXPECT_THAT(steps(), ElementsAre("start", "waited", "stepped"));
    ASSERT_NE(world.manager().routines(), nullptr);
    EXPECT_EQ(world.manager().routines()->Count(), 1u);
    world.manager().DestroyLua();
    EXPECT_EQ(world.manager().routines(), nullptr);
    world.Frames(3);  // nothing left to resume, nothing touches the old VM
}

TEST_F(LuaManagerTest, AFailingRoutineIsReportedWithItsTracebackAndOthersGoOn) {
    scriptingtest::LogLines log;
    auto& lua = world.StartLua();
    lua.DoString(R"(
        ticks = 0
        coroutine.start(function() coroutine.step() error('routine broke') end)
        coroutine.start(function() while true do ticks = ticks + 1 coroutine.step() end end)
    )");
    world.Frames(3);
    // coroutine.start runs the body up to its first yield, which makes ticks 1 before any frame.
    // Three frames add three more, giving 4, so the routine that failed in the first frame did not
    // hold up this one.
    EXPECT_EQ(lua.Get<int>("ticks"), 4);
    bool found = false;
    for (const auto& l : log.All()) {
        if (l.type == engine::LogType::Exception &&
            l.message.find("routine broke") != std::string::npos) {
            found = true;
            EXPECT_THAT(l.stack, HasSubstr("stack traceback"));
            // The stack text joins two sources: the Lua traceback and the object on which the
            // routine was running.
            EXPECT_THAT(l.stack, HasSubstr("coroutine on 'GameManager'"));
        }
    }
    EXPECT_TRUE(found);
}

// A component whose Update runs a script function that fails.
class ScriptCaller : public engine::Behaviour {
  public:
    // The script error leaves Update as a C++ exception, which puts the report in the hands of the
    // code that steps components. The VM is fetched from the manager on each call, so no pointer
    // to it is kept between frames.
    void Update() override {
        shell::AppFacade::Instance()
            .GetManager<shell::LuaManager>("LuaManager")
            ->lua()
            ->Call("Fails");
    }
};

TEST_F(LuaManagerTest, TheReporterLogsScriptErrorsOfComponentStepsWithTheTraceback) {
    scriptingtest::LogLines log;
    auto& lua = world.StartLua();
    lua.DoString("function Fails() local t = nil; return t.field end");
    world.host().AddComponent<ScriptCaller>();
    world.Frames(2);
    int reports = 0;
    for (const auto& l : log.All()) {
        // Other log types are skipped, but every exception line is counted, so an unrelated
        // exception during these frames would also fail the test.
        if (l.type != engine::LogType::Exception) continue;
        ++reports;
        EXPECT_THAT(l.message, HasSubstr("attempt to index"));
        EXPECT_THAT(l.stack, HasSubstr("stack traceback"));
        EXPECT_THAT(l.stack, HasSubstr("Update"));
    }
    EXPECT_EQ(reports, 2) << "one report per frame, and the frames go on";
}

TEST_F(LuaManagerTest, InitStartWithoutDestroyLuaReplacesTheVmAndItsDriver) {
    // The returned reference is used for this one statement and then dropped, because the second
    // StartLua replaces the VM it refers to.
    world.StartLua().DoString("old = true");
    engine::Handle<shell::LuaLooper> firstLoop(world.manager().loop());
    auto& second = world.StartLua();
    EXPECT_TRUE(second.DoString<bool>("return old == nil"));
    world.Frames(1);
    EXPECT_FALSE(firstLoop);
    ASSERT_NE(world.manager().loop(), nullptr);
    EXPECT_EQ(world.manager().loop()->luaState(), &second);
    // Counting the components on the host catches a second driver left beside the new one, which
    // loop() alone would not reveal.
    EXPECT_EQ(world.host().GetComponents<shell::LuaLooper>().size(), 1u);
}

// Needs no World, since the reporter is called directly. An exception without a Lua traceback
// gives its what() as the message, and the stack becomes "at " followed by the given place.
TEST(LuaExceptionReporterTest, PlainFaultsAreLoggedWithWhereTheyHappened) {
    scriptingtest::LogLines log;
    shell::LuaExceptionReporter::Report(std::make_exception_ptr(std::runtime_error("boom")),
                                        "X.Update on 'y'");
    auto lines = log.All();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].message, "boom");
    EXPECT_EQ(lines[0].stack, "at X.Update on 'y'");
    EXPECT_EQ(lines[0].type, engine::LogType::Exception);
}

TEST_F(LuaManagerTest, DestroyingTheManagerEndsTheVm) {
    world.StartLua();
    // World still holds its pointer to the destroyed manager, so world.manager() and world.lua()
    // must not be used after this; the test goes on with the pointer to the new one.
    engine::Object::DestroyImmediate(&world.manager());
    // The manager is gone; a new one starts without a VM.
    auto* fresh =
        shell::AppFacade::Instance().AddManager<shell::LuaManager>(shell::ManagerName::Lua);
    EXPECT_EQ(fresh->lua(), nullptr);
}

}  // namespace
