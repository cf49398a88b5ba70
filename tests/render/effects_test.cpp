// The self-running effects on the virtual clock: a camera shake's length, reach and restart,
// the line strand's straight rest shape, its sway and following, and the texture scroll.

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "engine/gui_recorder.h"
#include "engine/line_renderer.h"
#include "engine/mesh_renderer.h"
#include "engine/random.h"
#include "render/effects/camera_shake.h"
#include "render/effects/line_rebderer_ani.h"
#include "render/effects/test_uv.h"
#include "render_test_util.h"

namespace {

using namespace engine;
using shell::CameraShake;
using shell::LineRebdererAni;

// Each axis is checked on its own, so eps bounds the error per component and not the distance
// between the points.
void ExpectNear(Vector3 a, Vector3 b, float eps = 1e-4f) {
    EXPECT_NEAR(a.x, b.x, eps);
    EXPECT_NEAR(a.y, b.y, eps);
    EXPECT_NEAR(a.z, b.z, eps);
}

class CameraShakeTest : public rendertest::RenderFixture {
  protected:
    CameraShakeTest() {
        // The shake offsets are random, so a fixed seed gives the same run each time.
        Random::InitState(3);
        cam = SceneObject::Create("Cam");
        cam->GetTransform().SetPosition({1, 2, 3});
        cam->GetTransform().SetRotation(Quaternion::Euler(10, 20, 0));
        shake = cam->AddComponent<CameraShake>();
        Frames(1);
    }
    SceneObject* cam = nullptr;
    CameraShake* shake = nullptr;
};

// The length follows from the two values set by Shake: 0.3 / 0.002 = 150 steps, one per frame. The
// loop runs 200 frames, so the last 50 show that the camera then holds still.
TEST_F(CameraShakeTest, AShakeLasts150FramesWithOffsetsThatShrink) {
    const Vector3 home = cam->GetTransform().Position();
    shake->Shake();
    EXPECT_EQ(shake->shake_intensity, 0.3f);
    EXPECT_EQ(shake->shake_decay, 0.002f);
    int shaken = 0;
    Vector3 last = home;
    for (int f = 0; f < 200; ++f) {
        // Read before the frame runs, because the frame lowers the intensity. The offset is held
        // against the larger value, 0.3 in the first frame and about 0.002 in the last.
        const float reach = shake->shake_intensity;
        Frames(1);
        const Vector3 p = cam->GetTransform().Position();
        // Only a pose that differs from the previous one counts as a shaken frame, which is how
        // the end of the shake shows up.
        if (p != last) {
            ++shaken;
            EXPECT_LE((p - home).Magnitude(), reach + 1e-5f) << "frame " << f;
        }
        last = p;
    }
    EXPECT_EQ(shaken, 150);
    EXPECT_LE(shake->shake_intensity, 0);
    // It keeps the last shaken pose, within a decay step of the start.
    EXPECT_LE((cam->GetTransform().Position() - home).Magnitude(), 0.002f + 1e-5f);
    EXPECT_LE(Quaternion::Angle(cam->GetTransform().Rotation(), shake->originRotation), 0.2f);
}

// After 10 frames the intensity is down to about 0.28 and the camera is off its home. The second
// call puts the intensity back to 0.3 and takes the displaced pose as its origin, so the first
// home is not restored.
TEST_F(CameraShakeTest, ASecondShakeStartsFromThePoseItFinds) {
    shake->Shake();
    Frames(10);
    const Vector3 moved = cam->GetTransform().Position();
    shake->Shake();
    EXPECT_EQ(shake->originPosition, moved);
    EXPECT_EQ(shake->shake_intensity, 0.3f);
}

TEST_F(CameraShakeTest, TheDebugButtonStartsAShake) {
    Frames(1);
    EXPECT_TRUE(rt.Gui().Drew("Shake"));
    const auto& cmds = rt.Gui().Commands();
    bool found = false;
    for (const auto& c : cmds)
        if (c.kind == GuiCommand::Kind::Button && c.text == "Shake") {
            found = true;
            EXPECT_EQ(c.rect, Rect(20, 40, 80, 20));
        }
    EXPECT_TRUE(found);
    // The click is only queued here; the next frame's GUI pass picks it up.
    rt.Gui().QueueClick(std::string("Shake"));
    Frames(1);
    // Exactly 0.3 means no decay step has followed the click within that frame; one step would
    // leave 0.298.
    EXPECT_EQ(shake->shake_intensity, 0.3f);
}

class LineAniTest : public rendertest::RenderFixture {
  protected:
    // Builds the strand on an inactive object and activates it last, so the component first runs
    // with its end point and point count already set.
    LineRebdererAni* Make(Vector3 dingDian, int n = 5) {
        o = SceneObject::Create("Whip");
        o->SetActive(false);
        line = o->AddComponent<LineRenderer>();
        auto* a = o->AddComponent<LineRebdererAni>();
        a->DingDian = dingDian;
        a->lengthOfLineRenderer = n;
        o->SetActive(true);
        return a;
    }
    SceneObject* o = nullptr;
    LineRenderer* line = nullptr;
};

// Five points make four segments, so an end at z = 4 puts the points one unit apart, starting at
// the object's position.
TEST_F(LineAniTest, AtRestTheLineRunsStraightAndFollowsTheObjectInTheSameFrame) {
    LineRebdererAni* a = Make({0, 0, 4});
    o->GetTransform().SetPosition({1, 0, 0});
    Frames(1);
    EXPECT_EQ(a->GenSuiSpeed, 1000);
    ASSERT_EQ(line->PositionCount(), 5);
    for (int i = 0; i < 5; ++i) ExpectNear(line->GetPosition(i), {1, 0, static_cast<float>(i)});
    // The move and the check are one frame apart, so a strand that trailed behind its object would
    // fail here.
    o->GetTransform().SetPosition({1, 5, 0});
    Frames(1);
    for (int i = 0; i < 5; ++i) ExpectNear(line->GetPosition(i), {1, 5, static_cast<float>(i)});
}

TEST_F(LineAniTest, TheSwayIsASinePerPointTurnedToTheLinesDirection) {
    // The line runs along x: the forward axis turns a quarter about y, so a sway along its own
    // x swings along −z.
    LineRebdererAni* a = Make({4, 0, 0});
    a->PingPong = {0.5f, 0, 0};
    a->RaoDongSpeed = 2;
    Frames(3);  // the first frame is at time 0 since start; two more frames of 1/60 s
    const float t = 2.0f / 60.0f;
    // The sway adds up along the line, because each point is built on the one before it. Point 1
    // lies at -0.5 * sin(0.067 + 1), about -0.44, and point 4 carries the sum of four such terms.
    float z = 0;
    for (int i = 1; i < 5; ++i) {
        z -= 0.5f * std::sin(t * 2 + static_cast<float>(i));
        ExpectNear(line->GetPosition(i), {static_cast<float>(i), 0, z}, 1e-4f);
    }
}

// With Follow set, the end point is overwritten by the forward axis times DingDianJuli: (-1, 0, 0)
// * 8. The {0, 0, 4} given to Make no longer counts, and four segments over 8 units put point 1 at
// x = -2.
TEST_F(LineAniTest, FollowingPointsTheLineAlongTheObjectsForwardAxis) {
    LineRebdererAni* a = Make({0, 0, 4});
    a->Follow = true;
    a->DingDianJuli = 8;
    o->GetTransform().SetRotation(Quaternion::AngleAxis(-90, {0, 1, 0}));  // forward is −x
    Frames(2);
    ExpectNear(a->DingDian, {-8, 0, 0});
    ExpectNear(line->GetPosition(4), {-8, 0, 0});
    ExpectNear(line->GetPosition(1), {-2, 0, 0});
}

TEST_F(LineAniTest, JitterStaysWithinItsAmplitude) {
    Random::InitState(11);
    LineRebdererAni* a = Make({0, 0, 4});
    a->SuiJi = {0.1f, 0.2f, 0};
    for (int f = 0; f < 20; ++f) {
        Frames(1);
        // Starts at 1 because each point is measured from its predecessor. Measured from the
        // object instead, the offsets could add up to four times the amplitude.
        for (int i = 1; i < 5; ++i) {
            // Each point jitters about where the previous one (jittered too) plus a step lands.
            const Vector3 d = line->GetPosition(i) - line->GetPosition(i - 1) - Vector3{0, 0, 1};
            EXPECT_LE(std::fabs(d.x), 0.1f + 1e-5f);
            EXPECT_LE(std::fabs(d.y), 0.2f + 1e-5f);
            EXPECT_NEAR(d.z, 0, 1e-5f);
        }
    }
}

using TextureScrollTest = rendertest::RenderFixture;

TEST_F(TextureScrollTest, TheTextureScrollsByTheFixedStepEachFrame) {
    // Frames of 1/60 s, fixed steps of 0.02 s: the scroll goes by the fixed step.
    Material water("water", "Unlit/Texture");
    auto* o = SceneObject::Create("River");
    auto* r = o->AddComponent<MeshRenderer>();
    r->SetSharedMaterial(&water);
    auto* uv = o->AddComponent<shell::test_uv>();
    uv->x1speed = 0.5f;
    uv->y1speed = -1;
    // The fixed step is set apart from the frame time so the two can be told apart: five frames
    // give x = 5 * 0.5 * 0.02 = 0.05, where the frame time would give about 0.042.
    rt.GetClock().SetFixedDeltaTime(0.02);
    Frames(5);
    EXPECT_NEAR(uv->offset.x, 5 * 0.5f * 0.02f, 1e-6f);
    EXPECT_NEAR(uv->offset.y, -5 * 0.02f, 1e-6f);
    // The scroll is written to the renderer's own material instance, so other users of the shared
    // material keep their offset.
    EXPECT_EQ(r->GetMaterials()[0]->mainTextureOffset(), uv->offset);
    EXPECT_EQ(water.mainTextureOffset(), Vector2(0, 0)) << "the shared material stays";
}

}  // namespace
