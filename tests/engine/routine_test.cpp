// Stepped routines: every awaitable, nesting with values and exceptions, and the rules that
// stop a routine with its component.

#include "engine/routine.h"

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>

#include "engine/async_operation.h"
#include "engine/routine_scheduler.h"
#include "engine/runtime.h"
#include "engine/scene_manager.h"
#include "engine/scene_object.h"
#include "engine/time.h"
#include "engine_test_util.h"

namespace {

using engine::EndOfFrame;
using engine::Handle;
using engine::NextFrame;
using engine::Object;
using engine::RealSeconds;
using engine::Routine;
using engine::RoutineHandle;
using engine::RoutineOf;
using engine::Runtime;
using engine::SceneObject;
using engine::Seconds;
using enginetest::FixedClock;
using enginetest::Journal;
using enginetest::Recorder;

// A host for routines that also notes Update/LateUpdate (and OnGUI) so the journal shows where
// in the frame a routine resumed.
struct Host : Recorder {
    // The label "H" prefixes this component's entries, as in "H.Update". GUI notes are on by
    // default here, so tests that don't need them set noteGui to false to keep the expected
    // journal short.
    Host(Journal* j) : Recorder(j, "H") { noteGui = true; }
};

// Member order matters. The journal and log capture come before the runtime, so they are destroyed
// after it and can still take what its shutdown writes. The host comes last because creating a
// scene object needs a current runtime.
struct Fixture : ::testing::Test {
    Journal j;
    enginetest::LogCapture log;
    Runtime rt{FixedClock(0.1)};
    Host* host = SceneObject::Create("host")->AddComponent<Host>(&j);

    // The bar goes in before the step, so entries left of the first bar come from StartRoutine
    // itself and not from a frame.
    void Frame() {
        j.push_back("|");
        rt.Step();
    }
};

// Waits n times, so "end" comes on the n-th resume. With n = 2, "step0" is noted at the start,
// "step1" in frame 1 and "end" in frame 2. The journal is held by reference and must outlive the
// routine.
Routine Steps(Journal& j, int n) {
    for (int i = 0; i < n; ++i) {
        j.push_back("step" + std::to_string(i));
        co_await NextFrame{};
    }
    j.push_back("end");
}

using RoutineAwaitables = Fixture;

// The body runs inside StartRoutine up to its first co_await, which is why "step0" stands even
// before the host's own Start hook. Later resumes fall between Update and LateUpdate. The third
// frame shows that nothing is resumed once the routine has ended.
TEST_F(RoutineAwaitables, StartRunsToTheFirstWaitAndNextFrameResumesAfterUpdate) {
    j.clear();
    RoutineHandle h = host->StartRoutine(Steps(j, 2));
    EXPECT_TRUE(h.IsRunning());
    Frame();
    Frame();
    Frame();
    EXPECT_EQ(j, (Journal{"step0", "|", "H.Start", "H.Update", "step1", "H.LateUpdate", "H.OnGUI",
                          "|", "H.Update", "end", "H.LateUpdate", "H.OnGUI", "|", "H.Update",
                          "H.LateUpdate", "H.OnGUI"}));
    // Running off the end counts as done but not as stopped; WasStopped is kept for routines that
    // were cut short.
    EXPECT_TRUE(h.IsDone());
    EXPECT_FALSE(h.WasStopped());
    EXPECT_EQ(rt.Routines().RunningCount(), 0u);
}

// Notes the frame number at wake-up, so a test can compare the length of a wait in whole frames.
Routine WaitSeconds(Journal& j, double s, bool real) {
    if (real)
        co_await RealSeconds{s};
    else
        co_await Seconds{s};
    j.push_back("woke at frame " + std::to_string(engine::Time::FrameCount()));
}

TEST_F(RoutineAwaitables, SecondsFollowScaledTimeAndRealSecondsDoNot) {
    j.clear();
    host->noteGui = false;
    // A wait ends in the first frame whose elapsed time reaches it. 0.25 s needs three frames of
    // 0.1 s; at scale 0.5 a frame adds only 0.05 s, so it needs five. Real waits ignore the scale
    // and stay at three, even at scale 0. A wait of 0 s still suspends until frame 1, and 0.3 s
    // must not slip to frame 4 through rounding.
    struct Case {
        double seconds;
        double timeScale;
        bool real;
        int frame;  // the frame in which it wakes, counted from the start
    };
    // Each frame is 0.1 s.
    for (Case c : {Case{0.25, 1, false, 3}, Case{0.3, 1, false, 3}, Case{0.0, 1, false, 1},
                   Case{0.25, 0.5, false, 5}, Case{0.25, 0.5, true, 3}, Case{0.25, 0, true, 3}}) {
        Journal local;
        // A runtime inside the fixture's own becomes the current one, so the object made below and
        // the frame count read by the routine belong to it. Each case thus starts at frame 0.
        Runtime r(FixedClock(0.1));
        r.GetClock().SetTimeScale(c.timeScale);
        auto* h = SceneObject::Create("h")->AddComponent<Host>(nullptr);
        h->StartRoutine(WaitSeconds(local, c.seconds, c.real));
        // Eight frames go past the latest expected wake-up, so a second or late wake would also
        // show.
        for (int f = 0; f < 8; ++f) r.Step();
        EXPECT_EQ(local, (Journal{"woke at frame " + std::to_string(c.frame)}))
            << c.seconds << "s at scale " << c.timeScale << (c.real ? " real" : " scaled");
    }
}

// At scale 1 this wait would end in frame 1. With no scaled time passing it is still pending after
// 20 frames.
TEST_F(RoutineAwaitables, ZeroTimeScaleHoldsScaledWaitsForever) {
    rt.GetClock().SetTimeScale(0);
    Journal local;
    host->StartRoutine(WaitSeconds(local, 0.1, false));
    for (int f = 0; f < 20; ++f) rt.Step();
    EXPECT_TRUE(local.empty());
}

// The first wait moves the routine into the frame, so that the first EndOfFrame is awaited before
// the GUI pass and the second one during the end-of-frame phase itself.
Routine AtEndOfFrame(Journal& j) {
    co_await NextFrame{};
    j.push_back("frame phase");
    co_await EndOfFrame{};
    j.push_back("end of frame 1");
    co_await EndOfFrame{};
    j.push_back("end of frame 2");
}

// The first EndOfFrame resumes within the same frame, since its phase is still to come. The second
// is awaited while that phase is running and must wait for the next frame's; otherwise both notes
// would land in frame 1.
TEST_F(RoutineAwaitables, EndOfFrameResumesAfterTheGuiPass) {
    host->StartRoutine(AtEndOfFrame(j));
    j.clear();
    Frame();
    Frame();
    EXPECT_EQ(j, (Journal{"|", "H.Start", "H.Update", "frame phase", "H.LateUpdate", "H.OnGUI",
                          "end of frame 1", "|", "H.Update", "H.LateUpdate", "H.OnGUI",
                          "end of frame 2"}));
}

// A type needs only a KeepWaiting method to be awaited. The counter is mutable because polling
// goes through a const method.
struct Flag {
    bool wait = true;
    mutable int polls = 0;
    bool KeepWaiting() const {
        ++polls;
        return wait;
    }
};

// The flag is awaited through a reference and stays owned by the caller, so it has to live until
// the wait is over.
Routine WaitOn(Journal& j, Flag& f) {
    co_await f;
    j.push_back("flag cleared");
}

TEST_F(RoutineAwaitables, AWaitableIsPolledOncePerFrameFromTheNextFrameOn) {
    Flag f;
    j.clear();
    host->noteGui = false;
    host->StartRoutine(WaitOn(j, f));
    // Suspending does not ask the flag; the first question comes in the next frame.
    EXPECT_EQ(f.polls, 0);
    rt.Step();
    rt.Step();
    EXPECT_EQ(f.polls, 2);
    // The third poll gets false, and the routine resumes in that same frame. The fourth step then
    // leaves the count at 3, because a finished wait is no longer polled.
    f.wait = false;
    rt.Step();
    EXPECT_EQ(f.polls, 3);
    rt.Step();
    EXPECT_EQ(f.polls, 3);
    EXPECT_EQ(std::count(j.begin(), j.end(), "flag cleared"), 1);
}

// The pointer is taken by value, so the routine's frame owns a share of the flag while it is
// suspended.
Routine WaitShared(Journal& j, std::shared_ptr<Flag> f) {
    co_await f;
    j.push_back("shared cleared");
}

TEST_F(RoutineAwaitables, ASharedWaitableStaysAliveWhileAwaited) {
    auto f = std::make_shared<Flag>();
    std::weak_ptr<Flag> weak = f;
    host->StartRoutine(WaitShared(j, f));
    // A plain pointer lets the test clear the flag after giving up its own share. It is valid only
    // as long as the routine keeps the flag alive, hence the ASSERT before it is used.
    Flag* raw = f.get();
    f.reset();
    rt.Step();
    ASSERT_FALSE(weak.expired());
    raw->wait = false;
    rt.Step();
    // The routine resumes before the GUI pass, so its note is not the last entry and has to be
    // searched for.
    EXPECT_EQ(j.back(), "H.OnGUI");
    EXPECT_NE(std::find(j.begin(), j.end(), "shared cleared"), j.end());
    EXPECT_TRUE(weak.expired()) << "the routine's frame is gone once it ends";
}

// Takes one frame per number and hands back the sum on the resume after the last one: Count(j, 2)
// notes 1 and 2 and returns 3 in the second frame.
RoutineOf<int> Count(Journal& j, int n) {
    int sum = 0;
    for (int i = 1; i <= n; ++i) {
        sum += i;
        j.push_back("count " + std::to_string(i));
        co_await NextFrame{};
    }
    co_return sum;
}

// With no co_await in the body it ends during its first run, so neither a parent nor StartRoutine
// has to wait a frame for the value.
RoutineOf<int> Immediate(int v) {
    co_return v;
}

// Awaiting a child starts it at once, so the first three notes are all made inside StartRoutine.
// The child's last wait ends in frame 2 and the parent goes on in that frame with 1 + 2 = 3,
// losing no extra frame to the handover.
Routine Parent(Journal& j) {
    j.push_back("parent begins");
    int now = co_await Immediate(7);
    j.push_back("immediate gave " + std::to_string(now));
    int sum = co_await Count(j, 2);
    j.push_back("child gave " + std::to_string(sum));
    co_await NextFrame{};
    j.push_back("parent ends");
}

TEST_F(RoutineAwaitables, AChildRoutineRunsInlineAndHandsBackItsValue) {
    host->noteGui = false;
    j.clear();
    host->StartRoutine(Parent(j));
    Frame();
    Frame();
    Frame();
    EXPECT_EQ(j, (Journal{"parent begins", "immediate gave 7", "count 1", "|", "H.Start",
                          "H.Update", "count 2", "H.LateUpdate", "|", "H.Update", "child gave 3",
                          "H.LateUpdate", "|", "H.Update", "parent ends", "H.LateUpdate"}));
}

// The handle can still give the value after the routine has ended. The lookup answers null both
// while the routine runs and when asked for a type other than the one returned, so callers must
// check before they dereference. Here the value is 1 + 2 + 3 = 6 after three frames.
TEST_F(RoutineAwaitables, AFinishedRoutineKeepsItsLastValue) {
    RoutineHandle h = host->StartRoutine(Count(j, 3));
    EXPECT_EQ(h.Value<int>(), nullptr) << "no value while running";
    for (int i = 0; i < 3; ++i) rt.Step();
    ASSERT_TRUE(h.IsDone());
    ASSERT_NE(h.Value<int>(), nullptr);
    EXPECT_EQ(*h.Value<int>(), 6);
    EXPECT_EQ(h.Value<std::string>(), nullptr) << "the value keeps its type";
    RoutineHandle instant = host->StartRoutine(Immediate(5));
    ASSERT_TRUE(instant.IsDone());
    EXPECT_EQ(*instant.Value<int>(), 5);
}

// Reads the value without a check, so the handle must belong to a routine that returns an int and
// ends normally.
Routine AwaitOther(Journal& j, RoutineHandle other) {
    co_await other;
    j.push_back(std::string("other done with ") + std::to_string(*other.Value<int>()));
}

// The counter ends in frame 2. Four steps leave room for the waiter to notice, and the test does
// not fix the exact frame in which it does.
TEST_F(RoutineAwaitables, ARoutineCanWaitForOneStartedElsewhere) {
    Journal local;
    RoutineHandle counting = host->StartRoutine(Count(local, 2));
    host->StartRoutine(AwaitOther(local, counting));
    for (int i = 0; i < 4; ++i) rt.Step();
    EXPECT_EQ(local, (Journal{"count 1", "count 2", "other done with 3"}));
}

Routine AwaitLoad(Journal& j, std::shared_ptr<engine::AsyncOperation> op) {
    co_await op;
    j.push_back("load done " + std::to_string(op->Progress()));
}

// No source has this scene, yet the request still completes, so a waiting routine is not left
// hanging. One step is enough for both the load and the waiter's resume.
TEST_F(RoutineAwaitables, ASceneLoadRequestIsAWaitable) {
    Journal local;
    auto op = rt.Scenes().LoadSceneAsync("nowhere", engine::LoadSceneMode::Additive);
    host->StartRoutine(AwaitLoad(local, op));
    EXPECT_FALSE(op->IsDone());
    rt.Step();
    EXPECT_TRUE(op->IsDone());
    EXPECT_EQ(local, (Journal{"load done 1.000000"}));
}

// Throws only after a wait, so the exception arises during a frame's resume and not while the
// parent is starting the child.
RoutineOf<int> Throws() {
    co_await NextFrame{};
    throw std::runtime_error("child failed");
}

// The child's exception comes out of the co_await expression. The next wait stands after the
// handler because C++ does not allow co_await inside a catch block.
Routine Catches(Journal& j) {
    try {
        co_await Throws();
    } catch (const std::exception& e) {
        j.push_back(std::string("caught ") + e.what());
    }
    co_await NextFrame{};
    j.push_back("went on");
}

Routine Escapes(Journal& j) {
    j.push_back("before");
    co_await NextFrame{};
    throw std::runtime_error("routine failed");
}

using RoutineFaults = Fixture;

TEST_F(RoutineFaults, AChildsExceptionReachesTheParent) {
    Journal local;
    host->StartRoutine(Catches(local));
    for (int i = 0; i < 3; ++i) rt.Step();
    EXPECT_EQ(local, (Journal{"caught child failed", "went on"}));
    EXPECT_TRUE(log.Errors().empty());
}

// Both routines share a host, and the failing one is started first, so the other must survive a
// failure on its own component. Its three waits end in frame 3, within the four steps.
TEST_F(RoutineFaults, AnEscapedExceptionIsLoggedAndEndsOnlyThatRoutine) {
    Journal local;
    RoutineHandle bad = host->StartRoutine(Escapes(local));
    RoutineHandle good = host->StartRoutine(Steps(local, 3));
    for (int i = 0; i < 4; ++i) rt.Step();
    EXPECT_TRUE(bad.IsDone());
    EXPECT_TRUE(bad.Failed());
    EXPECT_TRUE(good.IsDone());
    EXPECT_FALSE(good.Failed());
    EXPECT_EQ(local.back(), "end");
    // Errors() gives only the text, so the stack is looked up in the full lines. It names the
    // component type and its object, which tells a reader of the log whose routine failed.
    auto lines = log.Lines();
    ASSERT_EQ(log.Errors().size(), 1u);
    EXPECT_EQ(log.Errors()[0], "routine failed");
    bool where = false;
    for (auto& l : lines) where = where || l.stack == "at routine on Host of 'host'";
    EXPECT_TRUE(where);
}

struct ThrowingWait {
    bool KeepWaiting() const { throw std::runtime_error("poll failed"); }
};

// The awaited object is a local, which lives in the routine's frame and so stays valid between
// polls.
Routine WaitThrowing(Journal& j) {
    ThrowingWait w;
    co_await w;
    j.push_back("never");
}

// The throw comes from the poll, not from the routine's body, yet it ends the routine as failed.
// The second step shows that it is not polled again, which would log a second error.
TEST_F(RoutineFaults, AWaitableThatThrowsEndsTheRoutine) {
    Journal local;
    RoutineHandle h = host->StartRoutine(WaitThrowing(local));
    rt.Step();
    rt.Step();
    EXPECT_TRUE(h.IsDone());
    EXPECT_TRUE(h.Failed());
    EXPECT_TRUE(local.empty());
    ASSERT_EQ(log.Errors().size(), 1u);
    EXPECT_EQ(log.Errors()[0], "poll failed");
}

// Counts live frames: its destructor runs when the routine's frame is destroyed.
struct Guard {
    int* live;
    explicit Guard(int* l) : live(l) { ++*live; }
    ~Guard() { --*live; }
};

// The start counts as a resume too, so after k frames the counter stands at k + 1. The loop has no
// exit; the guard is released only when the suspended frame is destroyed.
Routine Forever(int* live, int* resumes) {
    Guard g(live);
    for (;;) {
        ++*resumes;
        co_await NextFrame{};
    }
}

// Parent and child each hold a guard, so two live frames are expected, while only the child counts
// resumes.
Routine ForeverNested(int* live, int* resumes) {
    Guard g(live);
    co_await Forever(live, resumes);
}

using RoutineStops = Fixture;

// Each round uses a fresh object: first only the component is destroyed, then the whole object.
// The count of resumes goes 1 at the start, 2 after the first step and 3 in the step that carries
// out the destroy, then stays there.
TEST_F(RoutineStops, DestroyingTheComponentOrItsObjectStopsAndFreesTheRoutine) {
    for (bool wholeObject : {false, true}) {
        int live = 0, resumes = 0;
        auto* o = SceneObject::Create("o");
        auto* h = o->AddComponent<Host>(nullptr);
        RoutineHandle r = h->StartRoutine(ForeverNested(&live, &resumes));
        EXPECT_EQ(live, 2);
        rt.Step();
        EXPECT_EQ(resumes, 2);
        if (wholeObject)
            Object::Destroy(o);
        else
            Object::Destroy(h);
        rt.Step();  // still resumes in this frame: the destroy happens at its end
        EXPECT_EQ(resumes, 3);
        EXPECT_TRUE(r.IsDone());
        EXPECT_TRUE(r.WasStopped());
        EXPECT_EQ(live, 0) << "the nested frames are freed too";
        rt.Step();
        EXPECT_EQ(resumes, 3);
    }
}

// One step with the behaviour disabled still resumes the routine, giving 2. Deactivating the
// object stops it inside the SetActive call, with no step needed to free the frame.
TEST_F(RoutineStops, DeactivatingTheObjectStopsButDisablingTheBehaviourDoesNot) {
    int live = 0, resumes = 0;
    RoutineHandle r = host->StartRoutine(Forever(&live, &resumes));
    host->SetEnabled(false);
    rt.Step();
    EXPECT_EQ(resumes, 2);
    EXPECT_TRUE(r.IsRunning());
    host->Owner().SetActive(false);
    EXPECT_TRUE(r.WasStopped());
    EXPECT_EQ(live, 0);
    host->Owner().SetActive(true);
    rt.Step();
    EXPECT_EQ(resumes, 2) << "a stopped routine does not come back";
}

// The totals include the start: the first routine is stopped before any frame (1), the second
// after one frame (2), and the third, on another component, runs through both (3).
TEST_F(RoutineStops, StopRoutineAndStopAllRoutines) {
    int live = 0, a = 0, b = 0, c = 0;
    auto* other = SceneObject::Create("other")->AddComponent<Host>(nullptr);
    RoutineHandle ra = host->StartRoutine(Forever(&live, &a));
    RoutineHandle rb = host->StartRoutine(Forever(&live, &b));
    RoutineHandle rc = other->StartRoutine(Forever(&live, &c));
    host->StopRoutine(ra);
    EXPECT_TRUE(ra.WasStopped());
    EXPECT_EQ(live, 2);
    rt.Step();
    host->StopAllRoutines();
    EXPECT_TRUE(rb.WasStopped());
    EXPECT_TRUE(rc.IsRunning()) << "another component's routines go on";
    rt.Step();
    EXPECT_EQ(a, 1);
    EXPECT_EQ(b, 2);
    EXPECT_EQ(c, 3);
    host->StopRoutine(ra);  // stopping twice is harmless
    host->StopRoutine(RoutineHandle{});
}

// The returned handle is invalid but reports done, so code that waits for it does not hang.
// Calling the routine function alone runs none of its body, which is why both counters stay at 0.
TEST_F(RoutineStops, StartingOnAnInactiveObjectLogsAndStartsNothing) {
    int live = 0, resumes = 0;
    host->Owner().SetActive(false);
    RoutineHandle r = host->StartRoutine(Forever(&live, &resumes));
    EXPECT_FALSE(r.IsValid());
    EXPECT_TRUE(r.IsDone());
    EXPECT_EQ(resumes, 0);
    EXPECT_EQ(live, 0);
    ASSERT_EQ(log.Errors().size(), 1u);
    EXPECT_NE(log.Errors()[0].find("inactive"), std::string::npos);
}

// The frame cannot be freed while its code is running, so the destroy only marks the end: the body
// goes on to the next co_await and is not resumed from there.
Routine DestroysItsOwnObject(Journal& j, Host* h) {
    co_await NextFrame{};
    Object::DestroyImmediate(&h->Owner());
    j.push_back("still running after destroying " + h->Name());
    co_await NextFrame{};
    j.push_back("never resumed");
}

TEST_F(RoutineStops, ARoutineMayDestroyItsOwnComponent) {
    Journal local;
    RoutineHandle r = host->StartRoutine(DestroysItsOwnObject(local, host));
    rt.Step();
    rt.Step();
    EXPECT_EQ(local, (Journal{"still running after destroying host"}));
    EXPECT_TRUE(r.WasStopped());
    EXPECT_EQ(rt.Routines().RunningCount(), 0u);
}

// The inner handle goes out through a pointer, because the test needs it after this routine has
// moved on.
Routine StartsAnother(Journal& j, Host* h, RoutineHandle* inner) {
    *inner = h->StartRoutine(Steps(j, 1));
    j.push_back("outer after start");
    co_await NextFrame{};
}

// The inner routine reaches its first wait before StartRoutine returns to the outer one, hence
// "step0" first. One step then resumes it once and ends it.
TEST_F(RoutineStops, ARoutineStartedInsideAnotherRunsAtOnceAndOnlyOncePerPhase) {
    Journal local;
    RoutineHandle inner;
    host->StartRoutine(StartsAnother(local, host, &inner));
    EXPECT_EQ(local, (Journal{"step0", "outer after start"}));
    rt.Step();
    EXPECT_EQ(local, (Journal{"step0", "outer after start", "end"}));
    EXPECT_TRUE(inner.IsDone());
}

// Shutdown frees suspended frames as well, parent and child alike, and marks the routine as
// stopped rather than done by itself.
TEST_F(RoutineStops, ShutdownStopsEveryRoutine) {
    int live = 0, resumes = 0;
    RoutineHandle r = host->StartRoutine(ForeverNested(&live, &resumes));
    rt.Shutdown();
    EXPECT_TRUE(r.WasStopped());
    EXPECT_EQ(live, 0);
}

}  // namespace
