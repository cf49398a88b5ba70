// The frame loop: host messages from other threads, quitting, shutdown, frame listeners and
// the two clock modes.

#include "engine/runtime.h"

#include <gtest/gtest.h>

#include <thread>

#include "engine/clock.h"
#include "engine/component_registry.h"
#include "engine/scene_manager.h"
#include "engine/scene_object.h"
#include "engine/time.h"
#include "engine_test_util.h"

namespace {

using engine::Runtime;
using engine::SceneObject;
using enginetest::FixedClock;
using enginetest::Journal;

// The handlers below write here because the components are created without constructor arguments.
// It is set only while a HostMessages fixture exists, and they use it without a null check.
Journal* g_messages = nullptr;

// The handlers are ordinary methods, not overrides. They are reached by name through the
// registration below.
class SdkListener : public engine::Behaviour {
  public:
    void OnLogin(const std::string& text) { g_messages->push_back(Name() + " login " + text); }
    void OnPay(const std::string& text) {
        // This one text makes the handler fail, so a test can check that an error does not hold up
        // the messages behind it.
        if (text == "bad") throw std::runtime_error("pay handler failed");
        g_messages->push_back(Name() + " pay " + text);
    }
};

// Takes any method, as a script-backed component would.
class AnyMethod : public engine::Behaviour {
  public:
    // Returning true reports the message as received, so no missing-receiver warning follows,
    // whatever the method name is.
    bool ReceiveMessage(std::string_view method, const std::string& text) override {
        g_messages->push_back(std::string(method) + "(" + text + ")");
        return true;
    }
};

// Runs during static initialization, before any test starts; the constant exists only to trigger
// it. The strings are the names a message must use, so a name not listed here finds no receiver on
// this component.
const bool kRegistered = [] {
    engine::ComponentRegistry::Instance()
        .Register<SdkListener>("SdkListener")
        .Message("OnLogin", &SdkListener::OnLogin)
        .Message("OnPay", &SdkListener::OnPay);
    return true;
}();

struct HostMessages : ::testing::Test {
    Journal got;
    enginetest::LogCapture log;
    Runtime rt{FixedClock()};
    HostMessages() { g_messages = &got; }
    // This body runs before the members are destroyed, so the pointer is already null when the
    // runtime shuts down. That works because the journal is written only from message handlers.
    ~HostMessages() override { g_messages = nullptr; }
};

// The join makes sure all 50 messages are queued before the step, so the result does not depend on
// thread timing. The second step shows that the queue was emptied and nothing is delivered twice.
TEST_F(HostMessages, QueuedFromAnyThreadAndDeliveredInTheNextFrameInOrder) {
    SceneObject::Create("Sdk")->AddComponent<SdkListener>();
    std::thread t([&] {
        for (int i = 0; i < 50; ++i) rt.SendMessage("Sdk", "OnLogin", std::to_string(i));
    });
    t.join();
    EXPECT_TRUE(got.empty()) << "nothing is delivered outside the frame step";
    rt.Step();
    ASSERT_EQ(got.size(), 50u);
    EXPECT_EQ(got.front(), "Sdk login 0");
    EXPECT_EQ(got.back(), "Sdk login 49");
    rt.Step();
    EXPECT_EQ(got.size(), 50u);
}

// The five messages meet, in turn, no such object, no such method, a throwing handler, a working
// handler and a catch-all component. Only the last two add entries; the first two give a warning
// each and the third an exception line, while delivery goes on.
TEST_F(HostMessages, UnknownTargetsAndMethodsWarnAndHandlerErrorsAreReported) {
    auto* sdk = SceneObject::Create("Sdk");
    sdk->AddComponent<SdkListener>();
    SceneObject::Create("Script")->AddComponent<AnyMethod>();
    rt.SendMessage("Nobody", "OnLogin", "x");
    rt.SendMessage("Sdk", "OnNothing", "x");
    rt.SendMessage("Sdk", "OnPay", "bad");
    rt.SendMessage("Sdk", "OnPay", "ok");
    rt.SendMessage("Script", "Whatever", "y");
    rt.Step();
    EXPECT_EQ(got, (Journal{"Sdk pay ok", "Whatever(y)"}));
    auto warnings = log.Messages(engine::LogType::Warning);
    ASSERT_EQ(warnings.size(), 2u);
    EXPECT_EQ(warnings[0], "SendMessage: no active scene object named 'Nobody' for OnLogin");
    EXPECT_EQ(warnings[1], "SendMessage OnNothing has no receiver on 'Sdk'");
    ASSERT_EQ(log.Messages(engine::LogType::Exception).size(), 1u);
    EXPECT_EQ(log.Messages(engine::LogType::Exception)[0], "pay handler failed");
    // An inactive object does not receive host messages.
    sdk->SetActive(false);
    rt.SendMessage("Sdk", "OnLogin", "z");
    rt.Step();
    EXPECT_EQ(got.size(), 2u);
}

TEST(RuntimeQuit, RequestQuitRunsQuitHooksAfterTheFrameAndEndsRun) {
    Journal j;
    Runtime rt(FixedClock());
    // Update is replaced without calling the recorder's version, so the journal below holds no
    // "Q.Update" entries. The quit is requested in the middle of frame 3, whose LateUpdate still
    // runs before the quit hook.
    struct Quitter : enginetest::Recorder {
        using Recorder::Recorder;
        int updates = 0;
        void Update() override {
            if (++updates == 3) Runtime::Current()->RequestQuit();
        }
    };
    SceneObject::Create("q")->AddComponent<Quitter>(&j, "Q");
    j.clear();
    EXPECT_EQ(rt.Run(100), 3);
    EXPECT_TRUE(rt.HasQuit());
    EXPECT_EQ(j, (Journal{"Q.Start", "Q.LateUpdate", "Q.LateUpdate", "Q.LateUpdate", "Q.Quit"}));
    EXPECT_EQ(rt.Run(100), 0) << "a quit runtime runs no more frames";
    // Run has already called the quit hook, so shutting down only destroys the objects, and a
    // second call adds nothing. The quit count of 1 checks both.
    rt.Shutdown();
    EXPECT_EQ(j.back(), "Q.OnDestroy");
    rt.Shutdown();
    EXPECT_EQ(std::count(j.begin(), j.end(), "Q.Quit"), 1);
}

// Reaching the frame limit is not a quit, so the quit hook is still owed when the runtime goes out
// of scope. It comes first, then the disable and destroy hooks. The journal lives outside the
// block so that it can be read afterwards.
TEST(RuntimeQuit, RunStopsAfterMaxFramesAndShutdownStillQuitsOnce) {
    Journal j;
    {
        Runtime rt(FixedClock());
        SceneObject::Create("a")->AddComponent<enginetest::Recorder>(&j, "A");
        EXPECT_EQ(rt.Run(5), 5);
        EXPECT_FALSE(rt.HasQuit());
        EXPECT_EQ(rt.GetClock().FrameCount(), 5);
    }  // the destructor shuts down
    // The size is unsigned, so subtracting 3 from a shorter journal would wrap around; the ASSERT
    // rules that out.
    ASSERT_GE(j.size(), 3u);
    EXPECT_EQ(j[j.size() - 3], "A.Quit");
    EXPECT_EQ(j[j.size() - 2], "A.OnDisable");
    EXPECT_EQ(j[j.size() - 1], "A.OnDestroy");
}

// Run has no frame limit here and returns only because of the request. The request is acted on at
// the end of a frame, so one frame still runs.
TEST(RuntimeQuit, QuitFromAnotherThreadIsSeenAtTheFrameEnd) {
    Runtime rt(FixedClock());
    std::thread t([&] { rt.RequestQuit(); });
    t.join();
    EXPECT_TRUE(rt.QuitRequested());
    EXPECT_EQ(rt.Run(), 1);
}

// The count is already 1 when the start listener runs, so it sees the number of the frame it
// opens. The throwing end listener is logged and its exception does not leave Step.
TEST(RuntimeFrame, ListenersRunAtFrameStartAndEnd) {
    Journal j;
    Runtime rt(FixedClock());
    SceneObject::Create("a")->AddComponent<enginetest::Recorder>(&j, "A");
    rt.AddFrameStartListener(
        [&] { j.push_back("start " + std::to_string(engine::Time::FrameCount())); });
    rt.AddFrameEndListener([&] { j.push_back("end"); });
    rt.AddFrameEndListener([] { throw std::runtime_error("listener failed"); });
    enginetest::LogCapture log;
    j.clear();
    rt.Step();
    EXPECT_EQ(j, (Journal{"start 1", "A.Start", "A.Update", "A.LateUpdate", "end"}));
    EXPECT_EQ(log.Errors(), (std::vector<std::string>{"listener failed"}));
}

// Four frames of 0.05 s give 0.2 s. At half scale the next adds 0.025 to scaled time (0.225) and
// 0.05 to unscaled time (0.25). Sums are compared with a tolerance because rounding builds up. A
// negative scale is raised to 0, so time cannot run backwards.
TEST(RuntimeClock, FixedModeIsDeterministicAndScalable) {
    Runtime rt(FixedClock(0.05));
    for (int i = 0; i < 4; ++i) rt.Step();
    EXPECT_EQ(engine::Time::FrameCount(), 4);
    EXPECT_DOUBLE_EQ(engine::Time::DeltaTime(), 0.05);
    EXPECT_NEAR(engine::Time::CurrentTime(), 0.2, 1e-12);
    EXPECT_NEAR(engine::Time::RealtimeSinceStartup(), 0.2, 1e-12);
    EXPECT_DOUBLE_EQ(engine::Time::FixedDeltaTime(), 0.02);
    engine::Time::SetTimeScale(0.5);
    rt.Step();
    EXPECT_DOUBLE_EQ(engine::Time::DeltaTime(), 0.025);
    EXPECT_DOUBLE_EQ(engine::Time::UnscaledDeltaTime(), 0.05);
    EXPECT_NEAR(engine::Time::CurrentTime(), 0.225, 1e-12);
    EXPECT_NEAR(engine::Time::UnscaledTime(), 0.25, 1e-12);
    EXPECT_NEAR(engine::Time::RealtimeSinceStartup(), 0.25, 1e-12);
    engine::Time::SetTimeScale(-3);
    EXPECT_EQ(engine::Time::TimeScale(), 0);
}

// Time left over is carried to the next frame. A cut 1 s frame holds 16 steps of 0.02 s and leaves
// about 0.0133; the second frame then holds 17, giving 33. Dropping the remainder would give 32.
// Three frames of 0.01 s make one step and leave 0.01.
TEST(RuntimeClock, FixedStepsComeFromTheAccumulator) {
    struct Case {
        double frameDt;
        int frames;
        int steps;
    };
    // 0.05 s frames: 2.5 steps per frame; 1 s frames are cut to the 1/3 s maximum.
    for (Case c : {Case{0.05, 4, 10}, Case{0.01, 3, 1}, Case{0.02, 5, 5}, Case{1.0, 2, 33}}) {
        engine::Clock clock(engine::ClockMode::Fixed, c.frameDt, 60);
        int steps = 0;
        for (int f = 0; f < c.frames; ++f) {
            clock.BeginFrame();
            while (clock.TakeFixedStep()) ++steps;
        }
        EXPECT_EQ(steps, c.steps) << c.frameDt << " x " << c.frames;
    }
}

// Time is simulated: sleeping moves the variable forward instead of waiting, and Busy moves it to
// stand for work. It starts at 100 to show that the time since startup is measured from the
// runtime's start and not from the source's zero.
TEST(RuntimeClock, RealTimeModeMeasuresAndSleepsToTheTargetRate) {
    double now = 100.0;
    std::vector<double> sleeps;
    engine::RuntimeOptions opt;
    opt.clock = engine::ClockMode::RealTime;
    opt.targetFps = 10;
    opt.timeSource = [&] { return now; };
    opt.sleeper = [&](double s) {
        sleeps.push_back(s);
        now += s;
    };
    Runtime rt(opt);
    struct Busy : engine::Behaviour {
        double* now;
        double work = 0;
        void Update() override { *now += work; }
    };
    auto* busy = SceneObject::Create("busy")->AddComponent<Busy>();
    busy->now = &now;
    rt.Step();  // the first frame does not wait and has no delta
    EXPECT_TRUE(sleeps.empty());
    EXPECT_EQ(rt.GetClock().DeltaTime(), 0);
    // The work takes effect in the frame's Update, after that frame's sleep. So the sleep checked
    // below is the full 0.1, as the frame before it did no work.
    busy->work = 0.03;
    rt.Step();
    ASSERT_EQ(sleeps.size(), 1u);
    EXPECT_NEAR(sleeps[0], 0.1, 1e-9);
    EXPECT_NEAR(rt.GetClock().DeltaTime(), 0.1, 1e-9);
    busy->work = 0.25;  // a slow frame: no sleep, the delta is what it took
    // This step still sleeps, for the 0.07 s left of the previous frame, and then works for 0.25.
    // The next step finds its due time passed and does not sleep, so the total stays at two.
    rt.Step();
    rt.Step();
    EXPECT_EQ(sleeps.size(), 2u);
    EXPECT_NEAR(rt.GetClock().DeltaTime(), 0.25, 1e-9);
    EXPECT_NEAR(rt.GetClock().RealtimeSinceStartup(), now - 100.0, 1e-9);
}

// Due times lie on a fixed grid of 0.1 s. The first sleep lasts 0.08 and wakes at 0.104; the next
// is measured to 0.2, so it lasts 0.096 and not 0.1. Measuring from the wake-up instead would let
// the delays add up.
TEST(RuntimeClock, FramesKeepTheirBeatWhenTheSleepWakesLate) {
    double now = 0.0;
    std::vector<double> sleeps;
    engine::Clock clock(
        engine::ClockMode::RealTime, 0.0, 10, [&] { return now; },
        [&](double s) {
            sleeps.push_back(s);
            now += s + 0.004;  // every sleep wakes 4 ms late
        });
    clock.BeginFrame();
    EXPECT_NEAR(clock.FramePeriod(), 0.1, 1e-12);
    EXPECT_NEAR(clock.FrameTimeLeft(), 0.1, 1e-9);
    now += 0.02;  // the frame's work
    EXPECT_NEAR(clock.FrameTimeLeft(), 0.08, 1e-9);
    clock.BeginFrame();  // due at 0.1, woken at 0.104
    clock.BeginFrame();  // due at 0.2: the late wake-up is not carried on
    ASSERT_EQ(sleeps.size(), 2u);
    EXPECT_NEAR(sleeps[0], 0.08, 1e-9);
    EXPECT_NEAR(sleeps[1], 0.096, 1e-9);
    EXPECT_NEAR(clock.FrameTimeLeft(), 0.096, 1e-9);
    // A frame more than a period late starts a new beat instead of rushing the next ones.
    now += 0.35;
    clock.BeginFrame();
    EXPECT_EQ(sleeps.size(), 2u);
    clock.BeginFrame();
    ASSERT_EQ(sleeps.size(), 3u);
    EXPECT_NEAR(sleeps[2], 0.1, 1e-9);

    engine::Clock fixed(engine::ClockMode::Fixed, 0.02, 60);
    fixed.BeginFrame();
    EXPECT_EQ(fixed.FramePeriod(), 0.0) << "virtual frames wait for nothing";
    EXPECT_EQ(fixed.FrameTimeLeft(), 0.0);
}

// Runtimes nest: when the inner one ends, the outer is current again. With none left, time reads
// as 0 and lookups return null, but creating an object throws, since it would have no scene to
// belong to.
TEST(RuntimeCurrent, TheNewestRuntimeIsCurrentUntilItEnds) {
    EXPECT_EQ(Runtime::Current(), nullptr);
    {
        Runtime outer(FixedClock());
        EXPECT_EQ(Runtime::Current(), &outer);
        {
            Runtime inner(FixedClock());
            EXPECT_EQ(Runtime::Current(), &inner);
        }
        EXPECT_EQ(Runtime::Current(), &outer);
    }
    EXPECT_EQ(Runtime::Current(), nullptr);
    EXPECT_EQ(engine::Time::DeltaTime(), 0);
    EXPECT_EQ(SceneObject::Find("x"), nullptr);
    EXPECT_THROW(SceneObject::Create("x"), std::logic_error);
}

}  // namespace
