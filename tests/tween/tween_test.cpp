// Tweens on the virtual clock (0.1 s frames): values after N frames for every kind (float,
// vector, colour, rotation), eases, delay, restart and yoyo loops, time scale, kill with and
// without completing, one tween per target and property, and a destroyed target.

#include <gtest/gtest.h>

#include <cmath>
#include <ostream>
#include <string>
#include <vector>

#include "engine/runtime.h"
#include "engine/scene_object.h"
#include "engine/time.h"
#include "engine/transform.h"
#include "tween/ease.h"
#include "tween/tween.h"
#include "tween/tweens.h"

namespace {

using tween::Ease;
using tween::LoopType;
using tween::Tweens;

class TweenTest : public ::testing::Test {
  protected:
    TweenTest() {
        engine::RuntimeOptions o;
        o.clock = engine::ClockMode::Fixed;
        o.fixedDt = 0.1;
        runtime = std::make_unique<engine::Runtime>(o);
        saved = Tweens::defaultEase;
        Tweens::defaultEase = Ease::Linear;
    }
    ~TweenTest() override { Tweens::defaultEase = saved; }

    // The values seen after each of n frames.
    std::vector<float> Run(int n) {
        std::vector<float> out;
        for (int i = 0; i < n; ++i) {
            runtime->Step();
            out.push_back(value);
        }
        return out;
    }
    std::shared_ptr<tween::Tween> To(float from, float to, float duration) {
        return Tweens::To([this](float v) { value = v; }, from, to, duration);
    }

    std::unique_ptr<engine::Runtime> runtime;
    Ease saved = Ease::OutQuad;
    float value = -1;
};

void ExpectNear(const std::vector<float>& got, const std::vector<float>& want) {
    ASSERT_EQ(got.size(), want.size());
    for (std::size_t i = 0; i < got.size(); ++i)
        EXPECT_NEAR(got[i], want[i], 1e-4) << "frame " << i + 1;
}

TEST_F(TweenTest, ALinearTweenReachesItsEndOnTheFrameItsDurationEnds) {
    int updates = 0, completes = 0;
    auto t = To(0, 10, 0.5f);
    t->OnUpdate([&] { ++updates; }).OnComplete([&] { ++completes; });
    // Made outside a frame, it first moves in the next one.
    ExpectNear(Run(6), {2, 4, 6, 8, 10, 10});
    EXPECT_EQ(updates, 5);
    EXPECT_EQ(completes, 1);
    EXPECT_FALSE(t->IsActive());
    EXPECT_TRUE(t->IsComplete());
    EXPECT_TRUE(Tweens::Active().empty());
}

struct EaseCase {
    Ease ease;
    float quarter, half;
};

TEST_F(TweenTest, EasesShapeTheWayAndAllEndAtOne) {
    const EaseCase cases[] = {
        {Ease::Linear, 0.25f, 0.5f},
        {Ease::InQuad, 0.0625f, 0.25f},
        {Ease::OutQuad, 0.4375f, 0.75f},
        {Ease::InOutQuad, 0.125f, 0.5f},
        {Ease::InCubic, 0.015625f, 0.125f},
        {Ease::OutCubic, 0.578125f, 0.875f},
        {Ease::InOutCubic, 0.0625f, 0.5f},
        {Ease::OutBounce, 0.47265625f, 0.765625f},
        {Ease::OutBack, 0.8174098f, 1.0876975f},
    };
    for (const EaseCase& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.ease));
        EXPECT_NEAR(tween::Evaluate(c.ease, 0), 0, 1e-6);
        EXPECT_NEAR(tween::Evaluate(c.ease, 0.25f), c.quarter, 1e-5);
        EXPECT_NEAR(tween::Evaluate(c.ease, 0.5f), c.half, 1e-5);
        EXPECT_NEAR(tween::Evaluate(c.ease, 1), 1, 1e-6);
    }
    // The default is the library's setting when the tween is made (the start-up: linear).
    Tweens::defaultEase = Ease::InQuad;
    auto t = To(0, 1, 1);
    EXPECT_EQ(t->GetEase(), Ease::InQuad);
}

TEST_F(TweenTest, DelayLoopsAndYoyo) {
    To(0, 10, 0.2f)->SetDelay(0.15f).SetLoops(2, LoopType::Yoyo);
    // 0.05 s of the first frame that passes the delay counts; back after 0.2 s, home at 0.4.
    ExpectNear(Run(7), {-1, 2.5f, 7.5f, 7.5f, 2.5f, 0, 0});
    value = -1;
    auto restart = To(0, 10, 0.2f)->SetLoops(-1, LoopType::Restart).shared_from_this();
    ExpectNear(Run(5), {5, 0, 5, 0, 5});
    EXPECT_TRUE(restart->IsActive());
    restart->Kill();
}

TEST_F(TweenTest, IgnoringTheTimeScaleRunsOnTheUnscaledClock) {
    engine::Time::SetTimeScale(0.5f);
    float unscaled = -1;
    Tweens::To([&](float v) { unscaled = v; }, 0, 1, 1)->SetIgnoreTimeScale(true);
    To(0, 1, 1);
    Run(2);
    EXPECT_NEAR(value, 0.1f, 1e-5);
    EXPECT_NEAR(unscaled, 0.2f, 1e-5);
    engine::Time::SetTimeScale(1);
}

TEST_F(TweenTest, KillStopsWhereItIsOrJumpsToTheEnd) {
    int completes = 0;
    auto t = To(0, 10, 1);
    t->OnComplete([&] { ++completes; });
    Run(3);
    t->Kill();
    Run(2);
    EXPECT_NEAR(value, 3, 1e-4);
    EXPECT_EQ(completes, 0);
    auto u = To(0, 10, 1);
    u->OnComplete([&] { ++completes; });
    Run(1);
    u->Kill(true);
    EXPECT_EQ(value, 10);
    EXPECT_EQ(completes, 1);
    u->Kill(true);
    EXPECT_EQ(completes, 1);
}

TEST_F(TweenTest, OneTweenPerTargetAndPropertyAndOthersAdd) {
    engine::SceneObject* go = engine::SceneObject::Create("Card");
    engine::Transform& t = go->GetTransform();
    auto first = Tweens::LocalMove(t, {10, 0, 0}, 1);
    auto rotate = Tweens::LocalRotate(t, {0, 90, 0}, 1);
    Run(5);
    auto second = Tweens::LocalMove(t, {0, 0, 0}, 0.5f);
    EXPECT_FALSE(first->IsActive());
    EXPECT_TRUE(rotate->IsActive());
    // The new one starts from where the old one left it.
    Run(5);
    EXPECT_NEAR(t.LocalPosition().x, 0, 1e-4);
    EXPECT_NEAR(t.LocalEulerAngles().y, 90, 1e-2);
    EXPECT_FALSE(Tweens::IsTweening(&t));
    // Two tweens of plain setters run side by side.
    float a = 0, b = 0;
    Tweens::To([&](float v) { a = v; }, 0, 1, 0.1f);
    Tweens::To([&](float v) { b = v; }, 0, 2, 0.1f);
    Run(1);
    EXPECT_EQ(a, 1);
    EXPECT_EQ(b, 2);
}

TEST_F(TweenTest, RotationsTurnTheShortWayAndOutBackOvershoots) {
    engine::SceneObject* go = engine::SceneObject::Create("Tilt");
    engine::Transform& t = go->GetTransform();
    t.SetLocalEulerAngles({0, 350, 0});
    Tweens::LocalRotate(t, {0, 10, 0}, 0.2f);
    Run(1);
    // 20 degrees the short way over 0.2 s: half-way is 0, not 180.
    EXPECT_NEAR(std::fmod(t.LocalEulerAngles().y + 360, 360), 0, 1e-2);
    Run(1);
    Tweens::LocalRotate(t, {0, 0, 0}, 1)->SetEase(Ease::OutBack);
    float most = 0;
    for (int i = 0; i < 10; ++i) {
        runtime->Step();
        float y = t.LocalEulerAngles().y;
        if (y > 180) y -= 360;
        most = std::min(most, y);
    }
    // Past zero on the way back, then settling on it.
    EXPECT_LT(most, -0.5f);
    EXPECT_NEAR(t.LocalEulerAngles().y, 0, 1e-3);
}

TEST_F(TweenTest, ADestroyedTargetStopsItsTweensQuietly) {
    engine::SceneObject* go = engine::SceneObject::Create("Gone");
    int completes = 0;
    auto t = Tweens::Scale(go->GetTransform(), {2, 2, 2}, 1);
    t->OnComplete([&] { ++completes; });
    Run(2);
    engine::Object::Destroy(go);
    Run(3);
    EXPECT_FALSE(t->IsActive());
    EXPECT_EQ(completes, 0);
    EXPECT_EQ(Tweens::Kill(nullptr), 0);
}

TEST_F(TweenTest, VectorAndColourTweensMixEveryComponent) {
    engine::Color c{0, 0, 0, 0};
    Tweens::To([&] { return c; }, [&](engine::Color v) { c = v; }, engine::Color{1, 0.5f, 0, 1},
               0.4f);
    engine::Vector2 p{2, 2};
    Tweens::To([&] { return p; }, [&](engine::Vector2 v) { p = v; }, engine::Vector2{4, 0}, 0.4f);
    Run(1);
    EXPECT_EQ(c, engine::Color(0.25f, 0.125f, 0, 0.25f));
    EXPECT_EQ(p, engine::Vector2(2.5f, 1.5f));
}

}  // namespace
