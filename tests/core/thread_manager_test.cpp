/*
 * Runs work on pool threads and follows its result back to the main thread. SetJob hands out a
 * ThreadJob that keeps waiting until the work returns normally; cancelled or throwing work leaves
 * it waiting. Log lines and actions from workers reach the main thread with a later frame, so the
 * tests call WaitIdle first and then step frames. Where timing matters, a promise acts as a gate
 * that holds the worker until the test opens it.
 */
#include "core/thread_manager.h"

#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <regex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "bridge/lua_coroutine_scheduler.h"
#include "engine/engine_test_util.h"
#include "engine/routine.h"
#include "engine/time.h"
#include "events_test_env.h"

namespace {

using eventstest::ManagerEnv;
using eventstest::ScriptVm;
using shell::ScriptValue;
using shell::ThreadJob;

// tm is bound to a manager inside env, so env must stay declared before it.
class ThreadManagerTest : public ::testing::Test {
  protected:
    ManagerEnv env;
    shell::ThreadManager& tm = *env.threads;
};

bool Logged(const enginetest::LogCapture& log, const std::string& text) {
    for (const auto& m : log.Messages(engine::LogType::Error))
        if (m == text) return true;
    return false;
}

// A worker's line, as the main thread's listeners get it: after the thread's name.
bool LoggedByWorker(const enginetest::LogCapture& log, const std::string& text) {
    // text becomes part of the pattern, so characters with a meaning in regular expressions would
    // not be taken literally. The whole line has to match, including the thread name in front.
    const std::regex line(R"(\[pool-\d+\] )" + text);
    for (const auto& m : log.Messages(engine::LogType::Error))
        if (std::regex_match(m, line)) return true;
    return false;
}

TEST_F(ThreadManagerTest, JobIdsStartAtZeroAndCount) {
    auto a = tm.SetJob([] {});
    auto b = tm.SetJob([] { return true; });
    EXPECT_EQ(a->JobID(), 0);
    EXPECT_EQ(b->JobID(), 1);
    // Asking for the next id uses it up: the call returns 2 and the following job gets 3.
    EXPECT_EQ(tm.NextThreadJobID(), 2);
    EXPECT_EQ(tm.SetJob([] {})->JobID(), 3);
    tm.WaitIdle();
}

TEST_F(ThreadManagerTest, JobsFinishWithTheirWorksResult) {
    auto action = tm.SetJob([] {});
    auto yes = tm.SetJob([] { return true; });
    auto no = tm.SetJob([] { return false; });
    auto text = tm.SetJob([] { return std::string("done"); });
    // An object travels as a shared pointer inside the ScriptValue. GetObject gives a pointer to
    // that shared pointer, hence the double dereference below.
    auto object = tm.SetJob([] { return ScriptValue::Of(std::make_shared<int>(7)); });
    tm.WaitIdle();

    for (auto* job : {&action, &yes, &no, &text, &object}) EXPECT_FALSE((*job)->KeepWaiting());
    // Work without a return value still finishes its job, with an empty result.
    EXPECT_TRUE(action->Current().IsNone());
    EXPECT_EQ(yes->Current().AsBool(), true);
    EXPECT_EQ(no->Current().AsBool(), false);
    EXPECT_EQ(text->Current().AsString(), "done");
    ASSERT_NE(object->Current().GetObject<std::shared_ptr<int>>(), nullptr);
    EXPECT_EQ(**object->Current().GetObject<std::shared_ptr<int>>(), 7);
    EXPECT_EQ(tm.RunningJobCount(), 0u);
}

TEST_F(ThreadManagerTest, WorkThatReturnsAtOnceStillFinishes) {
    std::vector<std::shared_ptr<ThreadJob>> jobs;
    // Such short work may be over before SetJob has returned its handle, and the result must not
    // get lost then. i is copied, so each job returns its own number.
    for (int i = 0; i < 200; ++i) jobs.push_back(tm.SetJob([i] { return i; }));
    tm.WaitIdle();
    for (int i = 0; i < 200; ++i) {
        ASSERT_FALSE(jobs[i]->KeepWaiting()) << i;
        EXPECT_EQ(jobs[i]->Current().AsInt(), i);
    }
}

TEST_F(ThreadManagerTest, ACancelledJobRunsToItsEndButNeverFinishes) {
    std::promise<void> release;
    std::shared_future<void> gate = release.get_future().share();
    std::atomic<bool> ran{false};
    auto job = tm.SetJob([gate, &ran] {
        gate.wait();
        ran = true;
        return true;
    });
    // The closed gate keeps the worker busy, so the count is certain to be 1 here.
    EXPECT_EQ(tm.RunningJobCount(), 1u);
    tm.CancelJob(job->JobID());
    // Cancelling takes the job off the count at once, although its worker is still blocked at the
    // gate.
    EXPECT_EQ(tm.RunningJobCount(), 0u);
    release.set_value();
    // WaitIdle also waits for cancelled work. That matters here because the work writes to the
    // local variable ran.
    tm.WaitIdle();
    EXPECT_TRUE(ran);
    EXPECT_TRUE(job->KeepWaiting());
    EXPECT_TRUE(job->Current().IsNone());
}

TEST_F(ThreadManagerTest, CancellingUnknownOrFinishedJobsDoesNothing) {
    auto done = tm.SetJob([] { return 1; });
    tm.WaitIdle();
    std::promise<void> release;
    std::shared_future<void> gate = release.get_future().share();
    auto running = tm.SetJob([gate] { gate.wait(); });
    // One id belongs to a finished job and two were never given out; the job at the gate must stay
    // counted.
    tm.CancelJob(done->JobID());
    tm.CancelJob(12345);
    tm.CancelJob(-1);
    EXPECT_EQ(tm.RunningJobCount(), 1u);
    EXPECT_FALSE(done->KeepWaiting());
    release.set_value();
    tm.WaitIdle();
    EXPECT_FALSE(running->KeepWaiting());
}

TEST_F(ThreadManagerTest, AnEscapingExceptionIsLoggedAndLeavesTheJobUnfinished) {
    enginetest::LogCapture log;
    // The return type is spelled out because a body that only throws would be deduced as void,
    // which is the case of the next job.
    auto valued = tm.SetJob([]() -> bool { throw std::runtime_error("disk full"); });
    auto action = tm.SetJob([] { throw std::logic_error("no such file"); });
    // Shows that the pool still takes and finishes work after the two exceptions.
    auto after = tm.SetJob([] { return true; });
    tm.WaitIdle();
    EXPECT_TRUE(valued->KeepWaiting());
    EXPECT_TRUE(action->KeepWaiting());
    EXPECT_FALSE(after->KeepWaiting());
    EXPECT_FALSE(LoggedByWorker(log, "ThreadJob: disk full"))
        << "the listeners get it with the next frame";
    env.Frames(1);
    EXPECT_TRUE(LoggedByWorker(log, "ThreadJob: disk full"));
    EXPECT_TRUE(LoggedByWorker(log, "ThreadJob: no such file"));
}

TEST_F(ThreadManagerTest, ResetMakesAFinishedHandleWaitAgain) {
    // A handle made by hand, without a manager, so the test itself plays the worker's part through
    // SetResult.
    ThreadJob job(3);
    job.SetResult(true);
    EXPECT_FALSE(job.KeepWaiting());
    job.Reset();
    EXPECT_TRUE(job.KeepWaiting());
    // Reset drops the old result along with the finished state, and a new result can then be set.
    EXPECT_TRUE(job.Current().IsNone());
    job.SetResult(std::string("again"));
    EXPECT_FALSE(job.KeepWaiting());
    EXPECT_EQ(job.Current().AsString(), "again");
}

TEST_F(ThreadManagerTest, OnTheMainThreadAnActionRunsBeforeReturning) {
    env.Frames(1);
    bool ran = false;
    // The action is run inside the call and not queued, so ran is already set on the next line.
    tm.ExecuteOnMainThread([&] { ran = true; });
    EXPECT_TRUE(ran);
    EXPECT_TRUE(tm.IsMainThread());
}

TEST_F(ThreadManagerTest, ActionsFromWorkersRunNextFrameInOrderOnTheMainThread) {
    enginetest::LogCapture log;
    env.Frames(1);
    std::vector<int> order;
    std::vector<std::thread::id> where;
    auto job = tm.SetJob([&] {
        EXPECT_FALSE(tm.IsMainThread());
        for (int i = 0; i < 5; ++i) {
            // i is copied because the loop is over before the actions run. order and where are
            // taken by reference and outlive the queue, which is emptied in the frame below.
            tm.ExecuteOnMainThread([&, i] {
                if (i == 2) throw std::runtime_error("action 2 failed");
                order.push_back(i);
                where.push_back(std::this_thread::get_id());
            });
        }
    });
    tm.WaitIdle();
    // WaitIdle covers the worker's job but not the actions it queued: all five are still waiting
    // for a frame.
    EXPECT_TRUE(order.empty());
    EXPECT_EQ(tm.QueuedActionCount(), 5u);
    env.Frames(1);
    // The failing action is logged and the ones after it still run.
    EXPECT_EQ(order, (std::vector<int>{0, 1, 3, 4}));
    for (auto id : where) EXPECT_EQ(id, std::this_thread::get_id());
    EXPECT_TRUE(Logged(log, "action 2 failed"));
}

// A routine of a component waits for the job and reads its result in the frame after.
class JobWaiter : public engine::Behaviour {
  public:
    engine::Routine Wait(std::shared_ptr<ThreadJob> job) {
        co_await job;
        // Reached only after the job has finished. Until then resultFrame keeps its -1, which is
        // how the test sees that the routine is still suspended.
        resultFrame = engine::Time::FrameCount();
        result = job->Current();
    }
    std::int64_t resultFrame = -1;
    ScriptValue result;
};

TEST_F(ThreadManagerTest, AnEngineRoutineWaitsOnAJob) {
    auto* waiter = env.host->AddComponent<JobWaiter>();
    std::promise<void> release;
    std::shared_future<void> gate = release.get_future().share();
    auto job = tm.SetJob([gate] {
        gate.wait();
        return 99;
    });
    waiter->StartRoutine(waiter->Wait(job));
    env.Frames(3);
    EXPECT_EQ(waiter->resultFrame, -1);
    release.set_value();
    tm.WaitIdle();
    // Taken after the job is done but before another frame, so the routine must resume in exactly
    // the next one.
    const std::int64_t finishedBy = engine::Time::FrameCount();
    env.Frames(1);
    EXPECT_EQ(waiter->resultFrame, finishedBy + 1);
    EXPECT_EQ(waiter->result.AsInt(), 99);
}

TEST_F(ThreadManagerTest, AScriptWaitsOnAJobWithCoroutineWaitfor) {
    ScriptVm vm;
    // Declared after vm so that it is destroyed first, while the state it works on still exists.
    bridge::LuaCoroutineScheduler routines(vm.lua);
    std::promise<void> release;
    std::shared_future<void> gate = release.get_future().share();
    auto job = tm.SetJob([gate] {
        gate.wait();
        return std::string("payload");
    });
    vm.lua.Set("job", job);
    // The script builds its text before calling Reset, since Reset clears Current. The id is 0
    // because this is the first job of a new manager.
    vm.Run(R"(
        state = "waiting"
        coroutine.start(function()
            coroutine.waitfor(job)
            state = "got " .. job.Current .. " from job " .. job.JobID
            job:Reset()
            waitsAgain = job:KeepWaiting()
        end)
    )");
    routines.Tick(eventstest::kDt);
    routines.Tick(eventstest::kDt);
    EXPECT_EQ(vm.lua.Get<std::string>("state"), "waiting");
    release.set_value();
    tm.WaitIdle();
    // One tick after the job has finished is enough to resume the coroutine and run it to its end.
    routines.Tick(eventstest::kDt);
    EXPECT_EQ(vm.lua.Get<std::string>("state"), "got payload from job 0");
    EXPECT_TRUE(vm.lua.Get<bool>("waitsAgain"));
}

}  // namespace
