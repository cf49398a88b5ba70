// The component life cycle: which hooks run when, as a table of scenarios, plus the edges
// around destruction, creation during a frame and escaped exceptions.

#include "engine/component.h"

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>

#include "engine/object_lifecycle.h"
#include "engine/runtime.h"
#include "engine/scene_object.h"
#include "engine/time.h"
#include "engine_test_util.h"

namespace {

using engine::Handle;
using engine::Object;
using engine::Runtime;
using engine::SceneObject;
using enginetest::FixedClock;
using enginetest::Journal;
using enginetest::Recorder;

// A recorder whose Update can run a scenario's action.
class Scripted : public Recorder {
  public:
    using Recorder::Recorder;
    // Empty by default, so a Scripted without an action behaves as a plain Recorder.
    std::function<void()> onUpdate;
    std::function<void()> onStart;
    // Notes the hook before running the action, so whatever the action causes lands in the journal
    // after "K.Update" and before the next component's entry.
    void Update() override {
        Recorder::Update();
        if (onUpdate) onUpdate();
    }
    void Start() override {
        Recorder::Start();
        if (onStart) onStart();
    }
};

// The component keeps the address of j, so the journal has to outlive any hook that can still run.
Scripted* AddScripted(SceneObject* o, Journal& j, const std::string& label) {
    return o->AddComponent<Scripted>(&j, label);
}

// Setup steps run with the journal recording; each "|" entry marks a frame boundary so the
// expected list shows which frame a hook ran in.
struct Scenario {
    // Becomes part of the test name, so it must be unique in the table and use only characters
    // that gtest accepts there.
    const char* name;
    std::function<void(Runtime&, Journal&)> run;
    // Compared as a whole list: an extra hook, a missing one or a swapped pair fails the scenario.
    Journal expected;
};

// gtest finds this by argument lookup and prints the scenario's name instead of the raw bytes of
// the struct.
void PrintTo(const Scenario& s, std::ostream* os) {
    *os << s.name;
}

// The marker goes in before the step. What follows a "|" therefore ran during that frame or
// between it and the next marker, as when a scenario calls SetEnabled after a frame.
void Frame(Runtime& rt, Journal& j) {
    j.push_back("|");
    rt.Step();
}

class LifeCycleTable : public ::testing::TestWithParam<Scenario> {};

// Each scenario gets a fresh runtime. The journal is declared first so that it is destroyed last,
// because the recorders hold a pointer to it. The comparison is made while the runtime is alive,
// so hooks from its teardown are not part of the expected list.
TEST_P(LifeCycleTable, HooksRunInEngineOrder) {
    Journal j;
    Runtime rt(FixedClock());
    GetParam().run(rt, j);
    EXPECT_EQ(j, GetParam().expected);
}

const Scenario kScenarios[] = {
    {"CreatedOnActiveObject",
     [](Runtime& rt, Journal& j) {
         auto* o = SceneObject::Create("o");
         // Awake and OnEnable run inside AddComponent, which is why they precede the first "|".
         // Start waits for the frame and is absent from the second one.
         o->AddComponent<Recorder>(&j, "A");
         Frame(rt, j);
         Frame(rt, j);
     },
     {"A.Awake", "A.OnEnable", "|", "A.Start", "A.Update", "A.LateUpdate", "|", "A.Update",
      "A.LateUpdate"}},
    {"CreatedOnInactiveObjectWakesOnFirstActivation",
     [](Runtime& rt, Journal& j) {
         auto* o = SceneObject::Create("o");
         // Must come before AddComponent: on an active object Awake would run at once, as in the
         // scenario above.
         o->SetActive(false);
         o->AddComponent<Recorder>(&j, "A");
         Frame(rt, j);
         j.push_back("activate");
         // Runs Awake and OnEnable inside the call, before the next marker; only Start is left to
         // the frame.
         o->SetActive(true);
         Frame(rt, j);
     },
     {"|", "activate", "A.Awake", "A.OnEnable", "|", "A.Start", "A.Update", "A.LateUpdate"}},
    {"InactiveParentKeepsChildAsleep",
     [](Runtime& rt, Journal& j) {
         auto* p = SceneObject::Create("p");
         auto* c = SceneObject::Create("c");
         c->GetTransform().SetParent(&p->GetTransform());
         // The parent goes inactive before C is added, so C's object has its own flag on but is
         // not active in the hierarchy. That is enough to hold back Awake.
         p->SetActive(false);
         c->AddComponent<Recorder>(&j, "C");
         c->SetActive(true);  // its own flag was already on: nothing changes
         Frame(rt, j);
         j.push_back("activate parent");
         p->SetActive(true);
     },
     {"|", "activate parent", "C.Awake", "C.OnEnable"}},
    {"DisabledBeforeActivationGetsAwakeOnly",
     [](Runtime& rt, Journal& j) {
         auto* o = SceneObject::Create("o");
         o->SetActive(false);
         auto* a = o->AddComponent<Recorder>(&j, "A");
         // Disabling holds back OnEnable but not Awake, so activation gives "A.Awake" alone. The
         // later SetEnabled(true) calls OnEnable directly, and Start follows in the next frame.
         a->SetEnabled(false);
         o->SetActive(true);
         Frame(rt, j);
         j.push_back("enable");
         a->SetEnabled(true);
         Frame(rt, j);
     },
     {"A.Awake", "|", "enable", "A.OnEnable", "|", "A.Start", "A.Update", "A.LateUpdate"}},
    {"DisableAndEnableAfterStartDoesNotStartAgain",
     [](Runtime& rt, Journal& j) {
         auto* a = SceneObject::Create("o")->AddComponent<Recorder>(&j, "A");
         Frame(rt, j);
         // OnDisable runs inside the call, so it is listed before the second "|" although the
         // frame's updates are over. The second frame is then empty, and the third has updates but
         // no Start, since that has been used.
         a->SetEnabled(false);
         Frame(rt, j);
         a->SetEnabled(true);
         Frame(rt, j);
     },
     {"A.Awake", "A.OnEnable", "|", "A.Start", "A.Update", "A.LateUpdate", "A.OnDisable", "|",
      "A.OnEnable", "|", "A.Update", "A.LateUpdate"}},
    {"DisabledBeforeFirstFrameStartsWhenEnabled",
     [](Runtime& rt, Journal& j) {
         auto* a = SceneObject::Create("o")->AddComponent<Recorder>(&j, "A");
         // Here the component is disabled while its Start is still due. The frame passes it by
         // without using up the Start, which then runs in the first frame that finds it enabled.
         a->SetEnabled(false);
         Frame(rt, j);
         a->SetEnabled(true);
         Frame(rt, j);
     },
     {"A.Awake", "A.OnEnable", "A.OnDisable", "|", "A.OnEnable", "|", "A.Start", "A.Update",
      "A.LateUpdate"}},
    {"DeactivatingParentDisablesChildrenAndBack",
     [](Runtime& rt, Journal& j) {
         auto* p = SceneObject::Create("p");
         auto* c = SceneObject::Create("c");
         c->GetTransform().SetParent(&p->GetTransform());
         p->AddComponent<Recorder>(&j, "P");
         c->AddComponent<Recorder>(&j, "C");
         // Each phase covers both components before the next one begins: P.Start, C.Start, then
         // P.Update, C.Update, then the late updates.
         Frame(rt, j);
         // The parent's component is told before the child's, both here and on reactivation.
         // Destruction goes the other way round, see DestroyingParentDestroysChildrenFirst.
         p->SetActive(false);
         Frame(rt, j);
         p->SetActive(true);
     },
     {"P.Awake", "P.OnEnable", "C.Awake", "C.OnEnable", "|", "P.Start", "C.Start", "P.Update",
      "C.Update", "P.LateUpdate", "C.LateUpdate", "P.OnDisable", "C.OnDisable", "|", "P.OnEnable",
      "C.OnEnable"}},
    {"DestroyInMiddleOfFrameTakesEffectAtItsEnd",
     [](Runtime& rt, Journal& j) {
         auto* killer = AddScripted(SceneObject::Create("k"), j, "K");
         auto* victim = SceneObject::Create("v");
         victim->AddComponent<Recorder>(&j, "V");
         Frame(rt, j);
         // The action runs again in the third frame, when the victim is gone, so it holds a Handle
         // and not a raw pointer. In the second frame V still gets its Update and LateUpdate, with
         // OnDisable and OnDestroy after them.
         killer->onUpdate = [v = Handle<SceneObject>(victim)] { Object::Destroy(v.Get()); };
         Frame(rt, j);
         Frame(rt, j);
     },
     {"K.Awake",      "K.OnEnable",  "V.Awake",     "V.OnEnable", "|",
      "K.Start",      "V.Start",     "K.Update",    "V.Update",   "K.LateUpdate",
      "V.LateUpdate", "|",           "K.Update",    "V.Update",   "K.LateUpdate",
      "V.LateUpdate", "V.OnDisable", "V.OnDestroy", "|",          "K.Update",
      "K.LateUpdate"}},
    {"DestroyImmediateInMiddleOfFrameSkipsTheRestOfIt",
     [](Runtime& rt, Journal& j) {
         auto* killer = AddScripted(SceneObject::Create("k"), j, "K");
         auto* victim = SceneObject::Create("v");
         victim->AddComponent<Recorder>(&j, "V");
         Frame(rt, j);
         // OnDisable and OnDestroy run inside DestroyImmediate, ahead of the "after" entry. K
         // updates before V, so V loses both the Update and the LateUpdate of this frame. A raw
         // pointer will do because no further frame runs the action.
         killer->onUpdate = [victim, &j] {
             Object::DestroyImmediate(victim);
             j.push_back("after DestroyImmediate");
         };
         Frame(rt, j);
     },
     {"K.Awake", "K.OnEnable", "V.Awake", "V.OnEnable", "|", "K.Start", "V.Start", "K.Update",
      "V.Update", "K.LateUpdate", "V.LateUpdate", "|", "K.Update", "V.OnDisable", "V.OnDestroy",
      "after DestroyImmediate", "K.LateUpdate"}},
    {"CreatedDuringAnotherUpdateStartsNextFrame",
     [](Runtime& rt, Journal& j) {
         auto* maker = AddScripted(SceneObject::Create("m"), j, "M");
         Frame(rt, j);
         maker->onUpdate = [maker, &j] {
             maker->onUpdate = nullptr;
             SceneObject::Create("n")->AddComponent<Recorder>(&j, "N");
         };
         // N wakes inside M.Update but gets no LateUpdate in this frame. In the next one its Start
         // comes before M.Update, as starts precede all updates.
         Frame(rt, j);
         Frame(rt, j);
     },
     {"M.Awake", "M.OnEnable", "|", "M.Start", "M.Update", "M.LateUpdate", "|", "M.Update",
      "N.Awake", "N.OnEnable", "M.LateUpdate", "|", "N.Start", "M.Update", "N.Update",
      "M.LateUpdate", "N.LateUpdate"}},
    {"CreatedDuringStartStartsNextFrame",
     [](Runtime& rt, Journal& j) {
         auto* maker = AddScripted(SceneObject::Create("m"), j, "M");
         // N is created while starts are being run, yet is not picked up by that same round:
         // "N.Start" appears only after the second "|".
         maker->onStart = [&j] { SceneObject::Create("n")->AddComponent<Recorder>(&j, "N"); };
         Frame(rt, j);
         Frame(rt, j);
     },
     {"M.Awake", "M.OnEnable", "|", "M.Start", "N.Awake", "N.OnEnable", "M.Update", "M.LateUpdate",
      "|", "N.Start", "M.Update", "N.Update", "M.LateUpdate", "N.LateUpdate"}},
    {"DestroyingParentDestroysChildrenFirst",
     [](Runtime& rt, Journal& j) {
         auto* p = SceneObject::Create("p");
         auto* c = SceneObject::Create("c");
         auto* g = SceneObject::Create("g");
         c->GetTransform().SetParent(&p->GetTransform());
         g->GetTransform().SetParent(&c->GetTransform());
         p->AddComponent<Recorder>(&j, "P");
         c->AddComponent<Recorder>(&j, "C");
         g->AddComponent<Recorder>(&j, "G");
         // Drops the Awake and OnEnable entries so that only the destruction order is compared.
         j.clear();
         // The tree is walked twice, deepest object first: OnDisable for G, C and P, and only then
         // OnDestroy for G, C and P. No component sees OnDestroy while another in the tree is
         // still enabled.
         Object::DestroyImmediate(p);
     },
     {"G.OnDisable", "C.OnDisable", "P.OnDisable", "G.OnDestroy", "C.OnDestroy", "P.OnDestroy"}},
    {"ComponentThatNeverWokeGetsNoDestroyHooks",
     [](Runtime& rt, Journal& j) {
         auto* o = SceneObject::Create("o");
         o->SetActive(false);
         o->AddComponent<Recorder>(&j, "A");
         // Awake never ran, so neither OnDisable nor OnDestroy may run; the frame marker is all
         // that is left in the journal.
         Object::Destroy(o);
         Frame(rt, j);
     },
     {"|"}},
    {"DestroyingOneComponentLeavesTheOthers",
     [](Runtime& rt, Journal& j) {
         auto* o = SceneObject::Create("o");
         auto* a = o->AddComponent<Recorder>(&j, "A");
         o->AddComponent<Recorder>(&j, "B");
         Frame(rt, j);
         // Given a component, Destroy removes just that one from its object. A still updates in
         // the coming frame and leaves at its end, while B carries on.
         Object::Destroy(a);
         Frame(rt, j);
         Frame(rt, j);
     },
     {"A.Awake",      "A.OnEnable",  "B.Awake",     "B.OnEnable", "|",
      "A.Start",      "B.Start",     "A.Update",    "B.Update",   "A.LateUpdate",
      "B.LateUpdate", "|",           "A.Update",    "B.Update",   "A.LateUpdate",
      "B.LateUpdate", "A.OnDisable", "A.OnDestroy", "|",          "B.Update",
      "B.LateUpdate"}},
    {"ApplicationEventsReachAwokenComponentsOnActiveObjects",
     [](Runtime& rt, Journal& j) {
         auto* a = SceneObject::Create("a");
         // A is disabled but its object is active, and it still gets the focus, pause and quit
         // events. Being enabled is not a condition for them.
         a->AddComponent<Recorder>(&j, "A")->SetEnabled(false);
         auto* b = SceneObject::Create("b");
         b->AddComponent<Recorder>(&j, "B");
         // B has woken, but its object is now inactive, which cuts it off from these events.
         b->SetActive(false);
         j.clear();
         rt.SetFocus(false);
         rt.SetPause(true);
         // Focus and pause are reported inside their calls, but the quit is only noted here and
         // delivered by the next step, so "A.Quit" stands after the marker.
         rt.RequestQuit();
         Frame(rt, j);
         j.push_back("after");
         // Both components have woken, so both get OnDestroy, B before A. Neither gets OnDisable:
         // A was already disabled and B's object already inactive, and those entries were cleared
         // above.
         rt.Shutdown();
     },
     {"A.Focus(false)", "A.Pause(true)", "|", "A.Quit", "after", "B.OnDestroy", "A.OnDestroy"}},
};

INSTANTIATE_TEST_SUITE_P(Engine, LifeCycleTable, ::testing::ValuesIn(kScenarios),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ComponentLifeCycle, HandlesTurnNullWhenTheDestroyTakesEffect) {
    Runtime rt(FixedClock());
    auto* o = SceneObject::Create("o");
    auto* child = SceneObject::Create("child");
    child->GetTransform().SetParent(&o->GetTransform());
    // One handle of each kind, to show that destroying the parent also ends its child, the child's
    // component and the child's transform.
    Handle<SceneObject> ho(o), hc(child);
    Handle<Recorder> hr(child->AddComponent<Recorder>());
    Handle<engine::Transform> ht(&child->GetTransform());

    Object::Destroy(o);
    EXPECT_TRUE(ho) << "Destroy waits for the end of the frame";
    // The object is still in memory until the step below, so reading it through the raw pointer
    // works here.
    EXPECT_TRUE(o->IsDestroying());
    rt.Step();
    EXPECT_FALSE(ho);
    EXPECT_FALSE(hc);
    EXPECT_FALSE(hr);
    EXPECT_FALSE(ht);
    EXPECT_TRUE(ho.IsDestroyed());
    EXPECT_EQ(SceneObject::Find("o"), nullptr);
    EXPECT_EQ(rt.Lifecycle().ObjectCount(), 0u);

    auto* p = SceneObject::Create("p");
    Handle<SceneObject> hp(p);
    // Unlike Destroy, this turns the handle null before the call returns, with no step needed.
    Object::DestroyImmediate(p);
    EXPECT_FALSE(hp);
    // Destroying twice, or destroying null, is harmless.
    Object::Destroy(p);
    Object::DestroyImmediate(nullptr);
    rt.Step();
}

TEST(ComponentLifeCycle, DestroyWithDelayWaitsScaledSeconds) {
    // At 0.1 s a frame, two steps reach 0.2 s, short of the 0.25 s delay, so the object lives. The
    // third reaches 0.3 s and destroys it.
    Runtime rt(FixedClock(0.1));
    Handle<SceneObject> h(SceneObject::Create("o"));
    Object::Destroy(h.Get(), 0.25);
    rt.Step();
    rt.Step();
    EXPECT_TRUE(h);
    rt.Step();
    EXPECT_FALSE(h);
}

TEST(ComponentLifeCycle, ObjectDestroyingItselfInItsOwnUpdateFinishesTheCallSafely) {
    Journal j;
    Runtime rt(FixedClock());
    auto* s = AddScripted(SceneObject::Create("self"), j, "S");
    Handle<Scripted> h(s);
    s->onUpdate = [s, &j] {
        Object::DestroyImmediate(&s->Owner());
        // Still inside the destroyed component's call: its memory must be there.
        j.push_back("still running as " + s->Name());
    };
    // Start and Update both run in a component's first frame, so one step is enough to reach the
    // action.
    rt.Step();
    EXPECT_FALSE(h);
    EXPECT_EQ(j.back(), "still running as self");
    rt.Step();
}

TEST(ComponentLifeCycle, TransformCannotBeDestroyedAlone) {
    Runtime rt(FixedClock());
    enginetest::LogCapture log;
    auto* o = SceneObject::Create("o");
    Handle<engine::Transform> t(&o->GetTransform());
    // The call is refused: the handle stays valid and a single error naming the Transform is
    // logged.
    Object::DestroyImmediate(&o->GetTransform());
    EXPECT_TRUE(t);
    ASSERT_EQ(log.Errors().size(), 1u);
    EXPECT_NE(log.Errors()[0].find("Transform"), std::string::npos);
}

// Throws on every Update, but in Awake only while the flag is set.
class Thrower : public engine::Behaviour {
  public:
    void Update() override { throw std::runtime_error("boom in update"); }
    void Awake() override {
        if (throwInAwake) throw std::runtime_error("boom in awake");
    }
    // Static because Awake runs inside AddComponent, before the caller has a pointer through which
    // to set a member. All instances share it, so a test that sets it has to clear it again.
    static inline bool throwInAwake = false;
};

TEST(ComponentLifeCycle, ExceptionInAHookIsLoggedAndTheFrameGoesOn) {
    Journal j;
    enginetest::LogCapture log;
    Runtime rt(FixedClock());
    SceneObject::Create("before")->AddComponent<Recorder>(&j, "A");
    // Placed between A and B so that B's entries prove the loop went on past the exception.
    SceneObject::Create("thrower")->AddComponent<Thrower>();
    SceneObject::Create("after")->AddComponent<Recorder>(&j, "B");
    Thrower::throwInAwake = true;
    auto* late = SceneObject::Create("late")->AddComponent<Thrower>();
    Thrower::throwInAwake = false;
    EXPECT_TRUE(late->IsAwake()) << "a throwing Awake still counts as run";
    j.clear();
    rt.Step();
    // Both recorders get the full frame, in order, as if the throwing components were not there.
    EXPECT_EQ(
        j, (Journal{"A.Start", "B.Start", "A.Update", "B.Update", "A.LateUpdate", "B.LateUpdate"}));
    auto lines = log.Lines();
    std::vector<std::string> exceptions;
    for (auto& l : lines)
        if (l.type == engine::LogType::Exception) exceptions.push_back(l.message + " " + l.stack);
    // One exception from Awake and two from Update, since 'late' still updates after its failed
    // Awake. An ASSERT, because the lines below index into the list.
    ASSERT_EQ(exceptions.size(), 3u);
    EXPECT_EQ(exceptions[0], "boom in awake at Thrower.Awake on 'late'");
    EXPECT_EQ(exceptions[1], "boom in update at Thrower.Update on 'thrower'");
    EXPECT_EQ(exceptions[2], "boom in update at Thrower.Update on 'late'");
}

TEST(ComponentLifeCycle, ReporterCanBeReplaced) {
    std::vector<std::string> seen;
    Runtime rt(FixedClock());
    // The reporter receives the exception as a pointer, so it has to rethrow it to read the
    // message. The list it writes to is declared before the runtime and so outlives it.
    rt.SetExceptionReporter([&](std::exception_ptr e, const std::string& where) {
        try {
            std::rethrow_exception(e);
        } catch (const std::exception& ex) {
            seen.push_back(where + ": " + ex.what());
        }
    });
    SceneObject::Create("t")->AddComponent<Thrower>();
    rt.Step();
    EXPECT_EQ(seen, (std::vector<std::string>{"Thrower.Update on 't': boom in update"}));
}

TEST(ComponentLifeCycle, FixedUpdateRunsPerFixedStepAndSeesTheFixedDelta) {
    // A frame of 0.05 s against a fixed step of 0.02 s does not divide evenly, so time left over
    // from a frame matters to the count.
    engine::RuntimeOptions opt = FixedClock(0.05);
    Runtime rt(opt);
    struct Fixed : engine::Behaviour {
        int steps = 0;
        double seen = 0;
        void FixedUpdate() override {
            ++steps;
            // Inside FixedUpdate the delta is the fixed step, 0.02, and not the frame's 0.05.
            seen = engine::Time::DeltaTime();
        }
    };
    auto* f = SceneObject::Create("f")->AddComponent<Fixed>();
    rt.Step();  // Start happens after this frame's fixed steps
    EXPECT_EQ(f->steps, 0);
    for (int i = 0; i < 4; ++i) rt.Step();  // 0.25 s in all, 0.2 s after the first frame
    // Ten steps need the leftovers carried from frame to frame: 0.2 s / 0.02 s = 10. Dropping them
    // would give two steps in each of four frames, 8 in all.
    EXPECT_EQ(f->steps, 10);
    EXPECT_DOUBLE_EQ(f->seen, 0.02);
}

TEST(ComponentLifeCycle, AddComponentDuringIterationOfComponentsIsSafe) {
    Journal j;
    Runtime rt(FixedClock());
    auto* o = SceneObject::Create("o");
    auto* s = AddScripted(o, j, "S");
    int added = 0;
    s->onUpdate = [&] {
        // Enough to make the step list reallocate under the running loop.
        for (int i = 0; i < 64; ++i) o->AddComponent<Recorder>();
        ++added;
    };
    rt.Step();
    rt.Step();
    EXPECT_EQ(added, 2);
    // Two updates add 64 recorders each, and the Scripted itself is a Recorder too: 2 * 64 + 1 =
    // 129. The added ones have no journal and write nothing.
    EXPECT_EQ(o->GetComponents<Recorder>().size(), 129u);
}

}  // namespace
