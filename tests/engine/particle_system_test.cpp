// Particle systems on the virtual clock (1/8 s per frame, so times add up exactly): how many
// particles live after so many frames for each setting, where they are, when a system stops
// being alive, and play, pause, stop and clear through a hierarchy.

#include "engine/particle_system.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>

#include "engine/object_template.h"
#include "engine/runtime.h"
#include "engine/scene_object.h"
#include "engine_test_util.h"
#include "support/test_support.h"

namespace {

using testsupport::PrintTo;

using namespace engine;

// A power of two, so it is exact in binary and sums of it carry no rounding error: 8 frames are
// exactly 1 s, which lets tests compare counts and times at the very edge.
constexpr double kDt = 0.125;

// setup runs after the shared defaults and may override them; count and emitting are what must
// hold once the frames have run.
struct CountCase {
    const char* name;
    std::function<void(ParticleSystem&)> setup;
    int frames;
    int count;
    bool emitting;
};

class ParticleCountTest : public ::testing::TestWithParam<CountCase> {};

TEST_P(ParticleCountTest, HasTheParticlesItsSettingsGiveAfterSoManyFrames) {
    Runtime rt{enginetest::FixedClock(kDt)};
    // Set up before the object wakes, as a template would.
    auto* o = SceneObject::Create("Fx");
    // Inactive while it is configured, because waking is when playOnAwake takes effect. Set later,
    // that case would come too late.
    o->SetActive(false);
    auto* ps = o->AddComponent<ParticleSystem>();
    ps->emissionRate = 8;  // one per frame
    // Far longer than any case runs, so particles die only where a case shortens this.
    ps->startLifetime = 100;
    GetParam().setup(*ps);
    o->SetActive(true);
    for (int i = 0; i < GetParam().frames; ++i) rt.Step();
    EXPECT_EQ(ps->ParticleCount(), GetParam().count);
    EXPECT_EQ(ps->IsEmitting(), GetParam().emitting);
}

// At one particle per frame the counts can be worked out by hand. A delay of 0.5 s costs 4 of the
// 8 frames and leaves 4 particles, and speed 2 puts two into each frame, so 16. At speed 0 no time
// passes, so nothing is born, yet the system still counts as emitting.
INSTANTIATE_TEST_SUITE_P(
    Settings, ParticleCountTest,
    ::testing::Values(
        CountCase{"RateOverTime", [](ParticleSystem&) {}, 8, 8, true},
        CountCase{"StartDelay", [](ParticleSystem& p) { p.startDelay = 0.5f; }, 8, 4, true},
        CountCase{"OnceStopsEmittingAtTheEndOfItsDuration",
                  [](ParticleSystem& p) {
                      // 0.5 s is 4 frames, so 4 particles are born; the other 4 frames add none,
                      // and the long lifetime keeps the first ones.
                      p.loop = false;
                      p.SetDuration(0.5f);
                  },
                  8, 4, false},
        CountCase{"LoopingKeepsEmitting", [](ParticleSystem& p) { p.SetDuration(0.5f); }, 8, 8,
                  true},
        // Each particle lives three frames: the one it is born in and two more.
        CountCase{"LifetimeEndsParticles", [](ParticleSystem& p) { p.startLifetime = 0.375f; }, 20,
                  3, true},
        CountCase{"TwiceTheSpeed", [](ParticleSystem& p) { p.simulationSpeed = 2; }, 8, 16, true},
        CountCase{"StandingStill", [](ParticleSystem& p) { p.simulationSpeed = 0; }, 8, 0, true},
        CountCase{"CappedByMaxParticles", [](ParticleSystem& p) { p.maxParticles = 5; }, 8, 5,
                  true},
        CountCase{"BurstOncePerCycle",
                  [](ParticleSystem& p) {
                      // Eight frames are exactly one cycle of 1 s. The burst at time 0 has fired
                      // once and the next is not due yet.
                      p.emissionRate = 0;
                      p.SetDuration(1);
                      p.bursts = {{0, 30}};
                  },
                  8, 30, true},
        CountCase{"BurstAgainInTheNextCycle",
                  [](ParticleSystem& p) {
                      // The ninth frame opens the second cycle, so the burst fires again: 30 + 30
                      // = 60.
                      p.emissionRate = 0;
                      p.SetDuration(1);
                      p.bursts = {{0, 30}};
                  },
                  9, 60, true},
        CountCase{"NotPlayingOnAwake", [](ParticleSystem& p) { p.playOnAwake = false; }, 8, 0,
                  false}),
    [](const ::testing::TestParamInfo<CountCase>& i) { return std::string(i.param.name); });

class ParticleTest : public ::testing::Test {
  protected:
    // The object is active, so the system is awake before the rate and lifetime are set. That is
    // early enough for them, as no frame runs until the test calls Frames.
    ParticleSystem* Make(const char* name, SceneObject* parent = nullptr) {
        auto* o = SceneObject::Create(name);
        if (parent) o->GetTransform().SetParent(&parent->GetTransform(), false);
        auto* ps = o->AddComponent<ParticleSystem>();
        ps->emissionRate = 8;
        ps->startLifetime = 100;
        return ps;
    }
    void Frames(int n) {
        for (int i = 0; i < n; ++i) rt.Step();
    }
    enginetest::LogCapture log;
    Runtime rt{enginetest::FixedClock(kDt)};
};

TEST_F(ParticleTest, ParticlesFlyOutAtTheirSpeedAndFallWithGravity) {
    ParticleSystem* ps = Make("Fx");
    // With no radius each particle starts at the system's origin, so its distance from there is
    // the path it has flown.
    ps->shapeRadius = 0;
    ps->startSpeed = 2;
    ps->GetTransform().SetPosition({5, 0, 0});
    Frames(8);
    // The first particle was born in frame 1 and has moved for 7 frames since.
    const Particle& first = ps->Particles().front();
    // Particle positions are relative to the system: 2 * 7 * 0.125 = 1.75, although the system
    // stands at x 5. WorldPosition on the next line adds that offset.
    EXPECT_NEAR(first.position.Magnitude(), 2 * 7 * kDt, 1e-5);
    EXPECT_NEAR((ps->WorldPosition(first) - Vector3{5, 0, 0}).Magnitude(), 1.75, 1e-5);

    ParticleSystem* drop = Make("Drop");
    drop->startSpeed = 0;
    drop->shapeRadius = 0;
    drop->gravityModifier = 1;
    drop->emissionRate = 0;
    // Emitted before the first frame, so it moves in all four, unlike a particle born during a
    // frame. The fall is 9.81 * 0.015625 * 10, about 1.53.
    drop->Emit(1);
    Frames(4);
    // Each step adds g·dt to the speed, then the speed times dt to the position.
    EXPECT_NEAR(drop->Particles()[0].position.y, -9.81 * kDt * kDt * (1 + 2 + 3 + 4), 1e-4);
}

TEST_F(ParticleTest, AOnceOnlySystemIsAliveUntilItsLastParticleDies) {
    ParticleSystem* ps = Make("Fx");
    ps->loop = false;
    ps->SetDuration(1);
    ps->startLifetime = 0.5f;
    // Emission lasts 8 frames. The last particle is born in frame 8 and its 0.5 s cover frames 8
    // to 11, so it is still there after 3 more frames and gone in frame 12.
    Frames(8);
    EXPECT_FALSE(ps->IsEmitting());
    EXPECT_TRUE(ps->IsAlive());
    Frames(3);
    EXPECT_TRUE(ps->IsAlive());
    Frames(1);
    EXPECT_EQ(ps->ParticleCount(), 0);
    EXPECT_FALSE(ps->IsAlive());
    EXPECT_TRUE(ps->IsStopped());
    ps->Play();
    // No particle exists yet; being set to emit is enough to count as alive.
    EXPECT_TRUE(ps->IsAlive()) << "playing again";
}

TEST_F(ParticleTest, PauseHoldsTimeStopEndsEmissionClearEmpties) {
    ParticleSystem* ps = Make("Fx");
    Frames(4);
    ps->Pause();
    // Paused frames add neither particles nor time, so the count stays at 4.
    Frames(4);
    EXPECT_EQ(ps->ParticleCount(), 4);
    EXPECT_TRUE(ps->IsPaused());
    EXPECT_FALSE(ps->IsPlaying());
    EXPECT_TRUE(ps->IsAlive());
    ps->Play();
    Frames(2);
    EXPECT_EQ(ps->ParticleCount(), 6);
    // 4 frames before the pause and 2 after it make 6 * 0.125 = 0.75. The sum is exact, so plain
    // equality works.
    EXPECT_EQ(ps->Time(), 0.75f);
    ps->Stop();
    Frames(2);
    EXPECT_EQ(ps->ParticleCount(), 6) << "stopping lets the particles live on";
    // Stopped means that emission has ended and no particles are left, hence false here and true
    // after Clear.
    EXPECT_FALSE(ps->IsStopped());
    ps->Clear();
    EXPECT_EQ(ps->ParticleCount(), 0);
    EXPECT_TRUE(ps->IsStopped());
    ps->Play();
    Frames(1);
    ps->Stop(true, ParticleSystemStopBehavior::StopEmittingAndClear);
    EXPECT_EQ(ps->ParticleCount(), 0);
}

TEST_F(ParticleTest, HierarchyCallsReachTheActiveChildren) {
    ParticleSystem* parent = Make("Fx");
    ParticleSystem* child = Make("Spark", &parent->Owner());
    ParticleSystem* off = Make("Off", &parent->Owner());
    off->Owner().SetActive(false);
    Frames(2);
    // The false keeps the call to this one system; the default used below reaches the children
    // too.
    parent->Stop(false);
    EXPECT_TRUE(child->IsPlaying());
    parent->Stop();
    EXPECT_FALSE(child->IsPlaying());
    parent->Clear();
    EXPECT_EQ(child->ParticleCount(), 0);
    EXPECT_FALSE(parent->IsAlive());
    // Only the child plays again. The parent is stopped and empty, so the two IsAlive calls differ
    // just by whether children are counted.
    child->Play();
    EXPECT_TRUE(parent->IsAlive()) << "a live child keeps the parent alive";
    EXPECT_FALSE(parent->IsAlive(false));
    parent->Play(false);
    EXPECT_TRUE(parent->IsPlaying());
    EXPECT_FALSE(off->IsPlaying());
}

TEST_F(ParticleTest, ANegativeDurationIsRefusedWithAWarning) {
    ParticleSystem* ps = Make("Fx");
    ps->loop = false;
    ps->SetDuration(-1);
    // The refused value becomes 0 and is not ignored in favour of the earlier duration. With loop
    // off, such a system ends without emitting.
    EXPECT_EQ(ps->Duration(), 0);
    Frames(2);
    EXPECT_FALSE(ps->IsAlive());
    EXPECT_EQ(ps->ParticleCount(), 0);

    // The template below names the type and its "duration" field as text, so the type's
    // description has to be in the registry before Instantiate looks it up.
    ComponentRegistry::Instance().Describe<ParticleSystem>();
    auto t = ObjectTemplate::Parse(
        R"({"name": "Bad", "components": [{"type": "ParticleSystem", "fields": {"duration": -2.5}}]})",
        "Bad.json");
    ASSERT_TRUE(t.IsOk()) << t.Error();
    SceneObject* bad = Object::Instantiate(**t);
    ASSERT_NE(bad, nullptr) << "the object still loads";
    EXPECT_EQ(bad->GetComponent<ParticleSystem>()->Duration(), 0);
    Frames(1);
    const auto warnings = log.Messages(LogType::Warning);
    // One warning from the direct call and one from loading the template. The second has to quote
    // the refused value so that it can be found in the data.
    ASSERT_EQ(warnings.size(), 2u);
    EXPECT_NE(warnings[1].find("duration -2.5"), std::string::npos) << warnings[1];
}

TEST_F(ParticleTest, AFixedSeedRepeatsTheSameParticles) {
    ParticleSystem* a = Make("A");
    ParticleSystem* b = Make("B");
    for (ParticleSystem* p : {a, b}) {
        // Make leaves the system playing, so it is stopped first and gets its seed before Play
        // starts a new run. Nothing was emitted yet, so no older particles are mixed in.
        p->Stop();
        p->useAutoRandomSeed = false;
        p->randomSeed = 5;
        p->Play();
    }
    Frames(3);
    ASSERT_EQ(a->ParticleCount(), 3);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(a->Particles()[i].position, b->Particles()[i].position);
    // Guards the comparison above: if particles all started alike, two systems would match
    // whatever the seed.
    EXPECT_NE(a->Particles()[0].position, a->Particles()[1].position);
}

}  // namespace
