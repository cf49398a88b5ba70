/*
 * Runs script timers through the manager one frame at a time and checks in which frames they fire.
 * Each recorded function adds its name and the current frame to one script list, so that list
 * shows both the timing and the order of calls within a frame. Finished or removed timers are
 * first marked and leave the manager's list in a later step, so tests look at the mark and the
 * list separately. Further tests cover failing functions, a disposed VM and use from scripts.
 */
#include "core/timer_manager.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/engine_test_util.h"
#include "engine/time.h"
#include "events_test_env.h"

namespace {

using eventstest::ManagerEnv;
using eventstest::ScriptVm;
using shell::TimerInfo;

// Timers whose functions append the frame they ran in to a script list.
class TimerManagerTest : public ::testing::Test {
  protected:
    TimerManagerTest() {
        vm.Run(R"(
            fired = {}
            function Recorder(name)
                return function() fired[#fired + 1] = name .. "@" .. FrameNow() end
            end
        )");
        // Recorder's functions look FrameNow up when they run, so it may be set after the script
        // that names it, but before the first timer fires.
        vm.lua.Set("FrameNow", std::function<int()>(
                                   [] { return static_cast<int>(engine::Time::FrameCount()); }));
        env.Frames(1);  // the managers have started
    }

    // Returns a new closure on each call, even for the same name, and two closures never compare
    // equal in Lua. A test that needs one function for several timers must keep the returned
    // value. The name is pasted into single quotes, so it must not contain one.
    bridge::LuaFunction Fn(const std::string& name) {
        vm.Run("__f = Recorder('" + name + "')");
        return vm.lua.Get<bridge::LuaFunction>("__f");
    }
    std::vector<std::string> Fired() { return vm.lua.Get<std::vector<std::string>>("fired"); }
    std::string At(const std::string& name, std::int64_t frame) {
        return name + "@" + std::to_string(frame);
    }
    std::int64_t Frame() const { return engine::Time::FrameCount(); }

    // Order matters: timers binds to the manager inside env, so env has to be built first.
    // Destruction runs the other way, so the VM goes before the manager that may still list its
    // functions.
    ManagerEnv env;
    ScriptVm vm;
    shell::TimerManager& timers = *env.timers;
};

TEST_F(TimerManagerTest, IntervalZeroFiresOnceInEveryLaterFrame) {
    const std::int64_t made = Frame();
    // A repeat count of 0 sets no limit. tick counts the calls made, so it starts at 0 and reaches
    // 3 after three frames.
    auto t = timers.SetInterval(Fn("z"), 0, 0);
    EXPECT_EQ(t->tick, 0);
    env.Frames(3);
    EXPECT_EQ(Fired(),
              (std::vector<std::string>{At("z", made + 1), At("z", made + 2), At("z", made + 3)}));
    EXPECT_EQ(t->tick, 3);
}

TEST_F(TimerManagerTest, ATimerFiresWhenItsIntervalHasPassedCountingFromItsLastCall) {
    // 0.3 s at 0.125 s per frame: due after three frames each time (0.25 < 0.3 <= 0.375).
    const std::int64_t made = Frame();
    // After firing at frame 3, p waits a full 0.3 s again and fires at frame 6. Had it counted
    // from the moment it was due, 0.6 s would already be reached at frame 5 (0.625 s).
    timers.SetInterval(Fn("p"), 0.3, 0);
    // Exactly two frames: due as soon as the interval has passed, not a frame later.
    timers.SetInterval(Fn("q"), 0.25, 0);
    env.Frames(6);
    // Both timers are due in frame 6, and p comes first because it was added first.
    EXPECT_EQ(Fired(),
              (std::vector<std::string>{At("q", made + 2), At("p", made + 3), At("q", made + 4),
                                        At("p", made + 6), At("q", made + 6)}));
}

TEST_F(TimerManagerTest, ATimerMadeInAFrameDoesNotFireInIt) {
    // The function of the first timer makes a second one during the timer step.
    vm.lua.Set("timers", env.timers);
    vm.Run(R"(
        made = nil
        maker = function()
            if made == nil then
                made = FrameNow()
                timers:SetInterval(Recorder("child"), 0, 1)
            end
        end
    )");
    // The child joins the list while the manager is working through it, yet its first call comes
    // one frame later. With one repeat it leaves a single entry in the three frames.
    timers.SetInterval(vm.lua.Get<bridge::LuaFunction>("maker"), 0, 1);
    env.Frames(3);
    const int made = vm.lua.Get<int>("made");
    EXPECT_EQ(Fired(), (std::vector<std::string>{At("child", made + 1)}));
}

TEST_F(TimerManagerTest, RepeatThreeFiresThriceAndLeavesTheFrameAfter) {
    const std::int64_t made = Frame();
    auto t = timers.SetInterval(Fn("r"), 0, 3);
    env.Frames(3);
    EXPECT_EQ(Fired(),
              (std::vector<std::string>{At("r", made + 1), At("r", made + 2), At("r", made + 3)}));
    // The third call uses up the repeats and sets the mark at once; the entry itself goes in the
    // following step.
    EXPECT_TRUE(t->deleted);
    ASSERT_EQ(timers.Objects().size(), 1u);  // still listed until the next step
    env.Frames(2);
    EXPECT_TRUE(timers.Objects().empty());
    EXPECT_EQ(t->tick, 3);
}

TEST_F(TimerManagerTest, StopAndResume) {
    auto t = timers.SetInterval(Fn("s"), 0, 0);
    env.Frames(1);
    timers.StopTimerEvent(t);
    EXPECT_TRUE(t->stop);
    env.Frames(3);
    EXPECT_EQ(Fired().size(), 1u);
    // The timer kept its place in the list while stopped, as resuming does not list a timer again.
    // It fired once, was silent for three frames and fires in this one, hence Frame() - 4 and
    // Frame().
    timers.ResumeTimerEvent(t);
    env.Frames(1);
    EXPECT_EQ(Fired(), (std::vector<std::string>{At("s", Frame() - 4), At("s", Frame())}));
}

TEST_F(TimerManagerTest, OperationsOnAnUnlistedTimerDoNothing) {
    // Built directly, so the manager has never listed it. Its flags must stay untouched, which
    // shows that membership counts and not just a valid pointer.
    auto stray = std::make_shared<TimerInfo>(Fn("x"), 0, 0);
    timers.StopTimerEvent(stray);
    timers.RemoveTimerEvent(stray);
    EXPECT_FALSE(stray->stop);
    EXPECT_FALSE(stray->deleted);
    timers.ResumeTimerEvent(stray);
    EXPECT_TRUE(timers.Objects().empty());
}

TEST_F(TimerManagerTest, AddTimerEventListsATimerOnce) {
    auto t = std::make_shared<TimerInfo>(Fn("a"), 0, 0);
    timers.AddTimerEvent(t);
    // A second entry for the same timer would make it fire twice in one frame.
    timers.AddTimerEvent(t);
    EXPECT_EQ(timers.Objects().size(), 1u);
    env.Frames(1);
    EXPECT_EQ(Fired().size(), 1u);
}

TEST_F(TimerManagerTest, CleanIntervalRemovesEveryTimerOfTheFunction) {
    // Kept in a variable because calling Fn again would give a different function, which
    // CleanInterval would not match.
    auto shared = Fn("shared");
    auto one = timers.SetInterval(shared, 0, 0);
    auto two = timers.SetInterval(shared, 0.5, 0);
    auto other = timers.SetInterval(Fn("other"), 0, 0);
    timers.CleanInterval(shared);
    EXPECT_TRUE(one->deleted);
    // Marked although its 0.5 s have not passed, so the match is on the function alone.
    EXPECT_TRUE(two->deleted);
    EXPECT_FALSE(other->deleted);
    env.Frames(1);
    ASSERT_EQ(timers.Objects().size(), 1u);
    EXPECT_EQ(timers.Objects()[0], other);
    EXPECT_EQ(Fired(), (std::vector<std::string>{At("other", Frame())}));
}

TEST_F(TimerManagerTest, AMarkedTimerStopsAtOnce) {
    auto t = timers.SetInterval(Fn("m"), 0, 0);
    env.Frames(1);
    // The mark alone keeps the timer from firing in the next step, which also takes it off the
    // list.
    timers.RemoveTimerEvent(t);
    env.Frames(1);
    EXPECT_EQ(Fired().size(), 1u);
    EXPECT_TRUE(timers.Objects().empty());
}

TEST_F(TimerManagerTest, AFailingTimerIsReportedAndTheOthersStillFire) {
    enginetest::LogCapture log;
    vm.Run("bad = function() error('timer broke') end");
    // Added first, so its error is raised before the good timer gets its turn in the same step.
    timers.SetInterval(vm.lua.Get<bridge::LuaFunction>("bad"), 0, 0);
    timers.SetInterval(Fn("good"), 0, 0);
    env.Frames(2);
    EXPECT_EQ(Fired(), (std::vector<std::string>{At("good", Frame() - 1), At("good", Frame())}));
    int reports = 0;
    for (const auto& m : log.Errors()) reports += m.find("timer broke") != std::string::npos;
    // One report per frame: an error does not remove the timer, which is called again in the
    // second frame.
    EXPECT_EQ(reports, 2);
}

TEST_F(TimerManagerTest, TimersOfADisposedVmAreInert) {
    auto t = timers.SetInterval(Fn("gone"), 0, 0);
    env.Frames(1);
    vm.lua.Dispose();
    // Capturing starts after the disposal, so only lines from the two frames count. The timer is
    // due in both, yet nothing is logged.
    enginetest::LogCapture log;
    env.Frames(2);
    EXPECT_TRUE(log.Lines().empty());
    // Still listed: a VM restart does not clear the list.
    EXPECT_EQ(timers.Objects().size(), 1u);
}

TEST_F(TimerManagerTest, ScriptsUseTimersThroughTheBinding) {
    vm.lua.Set("timers", env.timers);
    // handle and info share the function f, so count adds up the calls of both. The repeat field
    // needs the bracket form because repeat is a reserved word in Lua.
    vm.Run(R"(
        count = 0
        local f = function() count = count + 1 end
        handle = timers:SetInterval(f, 0, 2)
        info = TimerInfo.new(f, 0, 0)
        timers:AddTimerEvent(info)
        timers:StopTimerEvent(info)
        timers.Interval = 1.5
        repeatField = handle["repeat"]
    )");
    env.Frames(3);
    EXPECT_EQ(vm.lua.Get<int>("count"), 2);  // the stopped timer never fired
    EXPECT_EQ(vm.lua.Get<int>("repeatField"), 2);
    EXPECT_DOUBLE_EQ(timers.Interval, 1.5);
    // handle can still be read after its timer has left the list, and the C++ field deleted
    // appears to scripts as delete.
    vm.Run(
        "timers:ResumeTimerEvent(info) stopNow = info.stop ticks = handle.tick deleted = "
        "handle.delete");
    EXPECT_FALSE(vm.lua.Get<bool>("stopNow"));
    EXPECT_EQ(vm.lua.Get<int>("ticks"), 2);
    EXPECT_TRUE(vm.lua.Get<bool>("deleted"));
    // Only the resumed info is left to fire, taking count from 2 to 3.
    env.Frames(1);
    EXPECT_EQ(vm.lua.Get<int>("count"), 3);
    // The function read back from info must compare equal to the one it was made with, or nothing
    // would be removed and count would go on rising.
    vm.Run("timers:CleanInterval(info.TimerUpdate)");
    env.Frames(2);
    EXPECT_EQ(vm.lua.Get<int>("count"), 3);
    EXPECT_TRUE(timers.Objects().empty());
}

}  // namespace
