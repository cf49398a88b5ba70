// Script routines hosted by a per-frame tick: waiting frames, scaled seconds and waitables,
// stopping with the host, and failures reported per routine.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "bridge_test_types.h"

namespace bridgetest {
namespace {

using ::testing::HasSubstr;

// A C++ waitable, like a load request: keeps waiting until told it is done.
class Job {
  public:
    // Bound to Lua below, so coroutine.waitfor can poll a C++ object by the same method name as a
    // script table.
    bool KeepWaiting() const { return !done; }
    // Set directly by the test; the change shows at the next poll.
    bool done = false;
};

class RoutineTest : public BridgeTest {
  protected:
    // The base fixture comes first because it provides lua(). The scheduler is created before any
    // test script calls coroutine.start, and log and note are defined last as the shared record of
    // what ran.
    void SetUp() override {
        BridgeTest::SetUp();
        lua().AddSearchPath(BRAKMOR_SOURCE_DIR "/lua/bridge");
        lua().Start();
        bridge::Class<Job>(lua(), "Job").Method("KeepWaiting", &Job::KeepWaiting);
        scheduler_ = std::make_unique<bridge::LuaCoroutineScheduler>(lua());
        lua().DoString("log = {} function note(s) log[#log + 1] = s end");
    }
    // Joins the notes in the order they were made, so comparing one string checks both which steps
    // ran and their order.
    std::string Log() { return lua().DoString<std::string>("return table.concat(log, ' ')"); }
    void Tick(double dt = 0.1) { scheduler_->Tick(dt); }

    std::unique_ptr<bridge::LuaCoroutineScheduler> scheduler_;
};

TEST_F(RoutineTest, StartRunsAtOnceAndStepWaitsForTheNextTicks) {
    // The body runs inside coroutine.start up to its first step, with 'x' and 'y' passed on as a
    // and b. step(2) is reached during the first tick and so resumes in the third; the second tick
    // adds nothing.
    lua().DoString(R"(
        coroutine.start(function(a, b)
            note('start:' .. a .. b)
            coroutine.step()
            note('frame1')
            coroutine.step(2)
            note('frame3')
        end, 'x', 'y')
    )");
    EXPECT_EQ(Log(), "start:xy");
    EXPECT_EQ(scheduler_->Count(), 1u);
    Tick();
    EXPECT_EQ(Log(), "start:xy frame1");
    Tick();
    EXPECT_EQ(Log(), "start:xy frame1");
    Tick();
    EXPECT_EQ(Log(), "start:xy frame1 frame3");
    // The routine leaves the count in the same tick in which its body returns.
    EXPECT_EQ(scheduler_->Count(), 0u);
}

TEST_F(RoutineTest, WaitCountsScaledSecondsFromTheNextTick) {
    lua().DoString(R"(
        coroutine.start(function()
            coroutine.wait(0.25)
            note('quarter')
            coroutine.wait(0)
            note('zero')
        end)
    )");
    // Two ticks add up to 0.2 s, still short of 0.25, so nothing is logged yet.
    Tick(0.1);
    Tick(0.1);
    EXPECT_EQ(Log(), "");
    Tick(0.1);  // 0.3 s have passed
    EXPECT_EQ(Log(), "quarter");
    // wait(0) gives up the rest of its tick but needs no time to pass, so a tick of zero length is
    // enough to resume it.
    Tick(0.0);
    EXPECT_EQ(Log(), "quarter zero");
}

TEST_F(RoutineTest, WaitForPollsAWaitableOncePerTick) {
    // Shared with the script, so setting done here is seen by the routine that polls the same
    // object.
    auto job = std::make_shared<Job>();
    lua().Set("job", job);
    // t counts its own polls and stops waiting when n reaches 3. Logging table:3 in the third tick
    // therefore shows one poll per tick and none when the routine starts. KeepWaiting may also be
    // a plain field; false ends the wait at the first tick.
    lua().DoString(R"(
        local t = { n = 0 }
        function t:KeepWaiting() self.n = self.n + 1 return self.n < 3 end
        coroutine.start(function() coroutine.waitfor(job) note('job') end)
        coroutine.start(function() coroutine.waitfor(t) note('table:' .. t.n) end)
        coroutine.start(function() coroutine.waitfor({ KeepWaiting = false }) note('field') end)
    )");
    Tick();
    EXPECT_EQ(Log(), "field");
    Tick();
    EXPECT_EQ(Log(), "field");
    Tick();
    EXPECT_EQ(Log(), "field table:3");
    job->done = true;
    Tick();
    EXPECT_EQ(Log(), "field table:3 job");
    EXPECT_EQ(scheduler_->Count(), 0u);
}

TEST_F(RoutineTest, FrameWaitersResumeBeforeTimedOnesAndWaitsInsideATickWaitForTheNext) {
    // The timed routine is started first yet logs last in the tick. The child starts in mid-tick
    // and runs at once, but its own step waits for the next tick, so child2 is not in the first
    // log.
    lua().DoString(R"(
        coroutine.start(function() coroutine.wait(0) note('timed') end)
        coroutine.start(function() coroutine.step() note('frame') coroutine.step() note('frame2') end)
        coroutine.start(function()
            coroutine.step()
            coroutine.start(function() note('child') coroutine.step() note('child2') end)
        end)
    )");
    Tick();
    EXPECT_EQ(Log(), "frame child timed");
    Tick();
    EXPECT_EQ(Log(), "frame child timed frame2 child2");
}

TEST_F(RoutineTest, StoppingTheHostStopsEveryRoutine) {
    lua().DoString(R"(
        coroutine.start(function() while true do coroutine.step() note('a') end end)
        local b = coroutine.start(function() while true do coroutine.step() note('b') end end)
        stopB = function() coroutine.stop(b) end
    )");
    Tick();
    EXPECT_EQ(Log(), "a b");
    // Stops b through the value coroutine.start returned, leaving the other routine running.
    lua().Call("stopB");
    Tick();
    EXPECT_EQ(Log(), "a b a");
    scheduler_->StopAll();
    EXPECT_EQ(scheduler_->Count(), 0u);
    Tick();
    Tick();
    EXPECT_EQ(Log(), "a b a");
}

TEST_F(RoutineTest, AFailingRoutineIsDroppedAndReportedWithItsTraceback) {
    // The first routine fails when resumed and the third when polled, with a healthy one between
    // them. Level 0 keeps Lua from adding a position, so the messages can be compared exactly.
    lua().DoString(R"(
        coroutine.start(function() coroutine.step() error('routine broke', 0) end)
        coroutine.start(function() coroutine.step() note('other') coroutine.step() note('again') end)
        coroutine.start(function() coroutine.waitfor({ KeepWaiting = function() error('poll broke', 0) end }) end)
    )");
    std::vector<std::string> failures;
    try {
        // With no handler set, Tick throws, but only after the other routines have had their turn,
        // as the log shows below.
        Tick();
        FAIL() << "no error";
    } catch (const bridge::LuaError& e) {
        EXPECT_EQ(e.Message(), "routine broke");
        EXPECT_THAT(e.Traceback(), HasSubstr("stack traceback:"));
    }
    EXPECT_EQ(Log(), "other");  // the rest of the frame still ran
    scheduler_->SetErrorHandler(
        [&](const bridge::LuaError& e) { failures.push_back(e.Message()); });
    Tick();
    EXPECT_EQ(Log(), "other again");
    // Both failed routines were dropped in the earlier tick, so nothing is left to fail again once
    // the handler is set.
    EXPECT_TRUE(failures.empty());
    EXPECT_EQ(scheduler_->Count(), 0u);
    lua().DoString("coroutine.start(function() coroutine.step() error('second', 0) end)");
    Tick();
    // With a handler the error is passed to it and Tick returns normally.
    EXPECT_EQ(failures, std::vector<std::string>{"second"});
}

TEST_F(RoutineTest, WaitingOutsideARoutineIsAnError) {
    EXPECT_THAT(ErrorOf("coroutine.wait(1)"),
                HasSubstr("coroutine.wait must be called inside a routine"));
    // No tick is needed here: an error before the first wait goes straight to the caller of
    // coroutine.start.
    EXPECT_THAT(ErrorOf("coroutine.start(function() error('at start', 0) end)"),
                HasSubstr("at start"));
    EXPECT_THAT(ErrorOf("coroutine.start(5)"), HasSubstr("coroutine.start expects a function"));
}

TEST_F(RoutineTest, RoutinesAreGoneWithTheirVm) {
    lua().DoString("coroutine.start(function() coroutine.step() note('never') end)");
    // Ends the VM while the scheduler still has a waiting routine, so Tick, Count and StopAll must
    // all cope without it.
    lua().Dispose();
    scheduler_->Tick(0.1);  // inert, no crash
    EXPECT_EQ(scheduler_->Count(), 0u);
    scheduler_->StopAll();
}

}  // namespace
}  // namespace bridgetest
