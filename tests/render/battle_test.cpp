// Battle effects on the virtual clock: when a particle effect counts as finished, looping
// effects ended by Destroy, playing on a target, a unit's death fade, the camera's grey-out
// picture, and a unit model's attachment lists from a template.

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/camera.h"
#include "engine/mesh_renderer.h"
#include "engine/object_template.h"
#include "engine/particle_system.h"
#include "engine/render_system.h"
#include "render/battle/battle_particle_effect.h"
#include "render/battle/battle_ui_effect.h"
#include "render/battle/camera_effect.h"
#include "render/battle/dead_fade.h"
#include "render/battle/role_model_data.h"
#include "render_test_util.h"

namespace {

using namespace engine;
using shell::BattleParticleEffect;
using shell::CameraEffect;
using shell::DeadFade;

class BattleParticleTest : public rendertest::RenderFixture {
  protected:
    // Frames of 0.125 s are exact in binary, so sums of them carry no rounding error (16 frames
    // are exactly 2.0 s) and the tests can expect an exact frame number.
    BattleParticleTest() : RenderFixture(0.125) {}
    // An inactive effect object (as a template brings it) with one particle system per entry
    // of {duration, start delay}, the first on the effect's own object.
    BattleParticleEffect* MakeEffect(std::vector<std::pair<float, float>> systems,
                                     bool loop = false) {
        root = SceneObject::Create("Hit");
        // Made inactive before the components are added, so nothing wakes or plays until the test
        // calls Play.
        root->SetActive(false);
        for (std::size_t i = 0; i < systems.size(); ++i) {
            SceneObject* o = root;
            if (i > 0) {
                o = SceneObject::Create("Spark" + std::to_string(i));
                o->GetTransform().SetParent(&root->GetTransform(), false);
            }
            auto* ps = o->AddComponent<ParticleSystem>();
            ps->SetDuration(systems[i].first);
            ps->startDelay = systems[i].second;
            ps->loop = loop;
            ps->playOnAwake = false;
            ps->startLifetime = 100;  // particles outlive every duration
            ps->emissionRate = 8;
        }
        auto* e = root->AddComponent<BattleParticleEffect>();
        // Each finish adds one, so a test can tell being told once from being told twice.
        e->onPlayFinish = [this] { ++finished; };
        return e;
    }
    // Gives the number of the frame, counted from 1, in which a finish was reported, or -1 when
    // the limit passes without one. It compares with the count at its start, so it also works for
    // a second Play.
    int FramesUntilFinished(int limit) {
        const int before = finished;
        for (int f = 1; f <= limit; ++f) {
            Frames(1);
            if (finished != before) return f;
        }
        return -1;
    }
    SceneObject* root = nullptr;
    int finished = 0;
};

TEST_F(BattleParticleTest, AnEffectEndsAfterItsLongestDurationAndDelayEvenWithParticlesLeft) {
    BattleParticleEffect* e = MakeEffect({{1.0f, 0}, {1.5f, 0.5f}});
    e->Play();
    EXPECT_TRUE(root->ActiveInHierarchy());
    // The longest sum of duration and delay counts: 1.0 + 0 against 1.5 + 0.5, so 2.0 s.
    EXPECT_EQ(e->_maxTime, 2.0f);
    EXPECT_FALSE(e->_isLoop);
    // Before the first frame a check adds no time; then each frame's check adds 0.125 s, and
    // the 17th passes 2.0 s.
    EXPECT_EQ(FramesUntilFinished(40), 17);
    EXPECT_EQ(finished, 1);
    EXPECT_TRUE(root->ActiveInHierarchy()) << "finished, not hidden";
    // The particles live for 100 s and would still be there at 2 s, so an empty count shows that
    // finishing clears them.
    for (auto& p : e->_particles) EXPECT_EQ(p->ParticleCount(), 0);
    // And again, now with the check at Play adding the frame's 0.125 s.
    e->Play();
    EXPECT_EQ(FramesUntilFinished(40), 16);
    EXPECT_EQ(finished, 2);
}

TEST_F(BattleParticleTest, ALoopingEffectPlaysUntilDestroyAndDestroyTellsOnce) {
    BattleParticleEffect* e = MakeEffect({{1.0f, 0}}, true);
    e->Play();
    EXPECT_TRUE(e->_isLoop);
    // 100 frames are 12.5 s, many times the system's duration of 1 s, and no finish is reported.
    EXPECT_EQ(FramesUntilFinished(100), -1);
    e->Destroy();
    // For a looping effect Destroy is what reports the finish, and it does so at once, without
    // waiting for a frame.
    EXPECT_EQ(finished, 1);
    EXPECT_EQ(e->_particles[0]->ParticleCount(), 0);
    Frames(10);
    EXPECT_EQ(finished, 1) << "the watch stopped with Destroy";
}

// The effect is shown, but with nothing to wait for it never reports a finish. A caller that
// relies on onPlayFinish to carry on is not told for such an effect.
TEST_F(BattleParticleTest, AnEffectWithoutParticleSystemsDoesNothing) {
    BattleParticleEffect* e = MakeEffect({});
    e->Play();
    EXPECT_TRUE(root->ActiveInHierarchy());
    EXPECT_EQ(FramesUntilFinished(20), -1);
    EXPECT_TRUE(e->_particles.empty());
}

TEST_F(BattleParticleTest, PlayingOnATargetHangsTheEffectUnderItAtScaleOne) {
    BattleParticleEffect* e = MakeEffect({{1.0f, 0}});
    auto* target = SceneObject::Create("Boss");
    // The target's scale and the effect's rotation below differ from the defaults, so the expected
    // local values can only come from PlayTarget setting them.
    target->GetTransform().SetLocalScale({3, 3, 3});
    target->GetTransform().SetPosition({10, 0, 0});
    root->GetTransform().SetLocalRotation(Quaternion::Euler(0, 45, 0));
    e->PlayTarget(&target->GetTransform(), {0, 2, 0});
    EXPECT_EQ(root->GetTransform().Parent(), &target->GetTransform());
    // The scale is one relative to the target, so under this target the effect appears three times
    // as large in the world.
    EXPECT_EQ(root->GetTransform().LocalScale(), Vector3(1, 1, 1));
    EXPECT_EQ(root->GetTransform().LocalPosition(), Vector3(0, 2, 0));
    EXPECT_EQ(root->GetTransform().LocalRotation(), Quaternion::Identity());
    EXPECT_TRUE(e->_particles[0]->IsPlaying());
}

TEST_F(BattleParticleTest, ResetClearsAndADestroyedEffectTellsNobody) {
    BattleParticleEffect* e = MakeEffect({{5.0f, 0}});
    e->Play();
    // Half a second at 8 particles a second, so there is something for Reset to clear.
    Frames(4);
    EXPECT_GT(e->_particles[0]->ParticleCount(), 0);
    e->Reset();
    EXPECT_EQ(e->_particles[0]->ParticleCount(), 0);
    Object::DestroyImmediate(root);
    // 50 frames are 6.25 s, more than the effect's 5 s, so a watch that had outlived its object
    // would have reported by now.
    Frames(50);
    EXPECT_EQ(finished, 0);
}

TEST_F(BattleParticleTest, AUIEffectStartsEverySystemOnEachPlay) {
    auto* deco = SceneObject::Create("Deco");
    deco->SetActive(false);
    auto* ps = deco->AddComponent<ParticleSystem>();
    ps->playOnAwake = false;
    auto* ui = deco->AddComponent<shell::BattleUIEffect>();
    ui->Play();
    EXPECT_TRUE(deco->ActiveInHierarchy());
    EXPECT_TRUE(ps->IsPlaying());
    // Stopped by hand, so that playing again can only come from the second Play. The object is
    // already active by then, so Play may not rely on activation to start the systems.
    ps->Stop();
    ui->Play();
    EXPECT_TRUE(ps->IsPlaying());
    EXPECT_EQ(ui->particles.size(), 1u) << "collected once";
}

class DeadFadeTest : public rendertest::RenderFixture {
  protected:
    // The unit holds the body, and the body holds the shadow. The fade sits on the body, while
    // SetData is given the unit: the body is what gets thinner, and the unit is what gets hidden
    // at the end.
    DeadFadeTest() : tint("unit", "Sprites/Unit"), plain("shadow", "Standard") {
        tint.SetColor("color", {1, 1, 1, 1});
        unit = SceneObject::Create("Unit");
        body = SceneObject::Create("Body");
        body->GetTransform().SetParent(&unit->GetTransform(), false);
        // Three different sizes, so the tests can see that only the width changes.
        body->GetTransform().SetLocalScale({1, 2, 3});
        a = body->AddComponent<MeshRenderer>();
        a->SetSharedMaterial(&tint);
        auto* shadow = SceneObject::Create("Shadow");
        shadow->GetTransform().SetParent(&body->GetTransform(), false);
        b = shadow->AddComponent<MeshRenderer>();
        // This material has no "color" property, which makes the fade meet a renderer it cannot
        // dim.
        b->SetSharedMaterial(&plain);
        fade = body->AddComponent<DeadFade>();
        // Starts switched off; SetData turns it on, and it turns itself off when the fade is over.
        fade->SetEnabled(false);
    }
    Material tint, plain;
    SceneObject* unit = nullptr;
    SceneObject* body = nullptr;
    MeshRenderer* a = nullptr;
    MeshRenderer* b = nullptr;
    DeadFade* fade = nullptr;
};

TEST_F(DeadFadeTest, AUnitFadesForAFifthOfASecondThenIsHiddenAndTheScriptsAreToldOnce) {
    int told = 0;
    fade->SetData(&unit->GetTransform(), [&] { ++told; });
    EXPECT_TRUE(fade->Enabled());
    // Twelve frames are 0.2 s, which is not yet past the limit, so the unit is still shown with a
    // width of about 0.04.
    Frames(12);
    // 4.7999997 a second at 60 frames: 0.08 of the width goes each frame.
    EXPECT_NEAR(body->GetTransform().LocalScale().x, 1 - 12 * 0.08f, 1e-5f);
    EXPECT_EQ(body->GetTransform().LocalScale().y, 2);
    EXPECT_EQ(body->GetTransform().LocalScale().z, 3);
    EXPECT_TRUE(unit->ActiveSelf());
    Frames(1);  // 13 frames: 0.2167 s
    EXPECT_EQ(told, 1);
    EXPECT_FALSE(unit->ActiveSelf());
    EXPECT_FALSE(fade->Enabled());
    EXPECT_TRUE(fade->_renderers.empty());
    // The alpha lost 0.29999998 a second for those 13 frames.
    EXPECT_NEAR(a->GetMaterial()->GetColor("color").a, 1 - 13 * 0.29999998f / 60, 1e-5f);
    EXPECT_FALSE(b->GetMaterial()->HasProperty("color")) << "a material without it is skipped";
    EXPECT_EQ(tint.GetColor("color").a, 1) << "the renderers fade their own copies";
    // The ended fade hid the unit, and an inactive object gets no updates. Showing it again gives
    // the fade the chance to run, so the count staying at one proves that it really stopped.
    unit->SetActive(true);
    Frames(5);
    EXPECT_EQ(told, 1);
}

TEST_F(DeadFadeTest, ARendererGoneMidwayIsSkipped) {
    int told = 0;
    fade->SetData(&unit->GetTransform(), [&] { ++told; });
    Frames(3);
    // The shadow's renderer is already in the fade's list, so each later frame has to cope with an
    // entry whose object is gone.
    Object::DestroyImmediate(&b->Owner());
    // With the three frames before, 23 in all, well past the 13 that a fade takes.
    Frames(20);
    EXPECT_EQ(told, 1);
}

class CameraEffectTest : public rendertest::RenderFixture {
  protected:
    CameraEffect* MakeEffect(const char* shader) {
        auto* o = SceneObject::Create("BattleCamera");
        cam = o->AddComponent<Camera>();
        cam->backgroundColor = {1, 0, 0, 1};
        // Inactive while the component is added, so curShader is set before the effect first wakes
        // and checks its shader. Set later, the check would see no shader.
        o->SetActive(false);
        auto* e = o->AddComponent<CameraEffect>();
        e->curShader = Shader::Find(shader);
        o->SetActive(true);
        return e;
    }
    // Nothing stands in front of the camera, so the picture is its background colour throughout
    // and one pixel speaks for all of it.
    Color Shot() {
        Texture2D t("shot", 2, 2);
        cam->Render(t);
        return t.GetPixel(1, 1);
    }
    Camera* cam = nullptr;
};

TEST_F(CameraEffectTest, ShowGreysThePictureAndHideBringsItBack) {
    CameraEffect* e = MakeEffect(CameraEffect::kGrayScaleShader);
    // The support check takes effect by the first frame, so Enabled() is read after it.
    Frames(1);
    EXPECT_TRUE(e->Enabled());
    EXPECT_EQ(Shot(), Color(1, 0, 0, 1));
    e->Show();
    // At this amount red falls from 255 by 0.82 × 178.8 to 108.4, and green and blue rise from 0
    // to 0.82 × 76.2 = 62.5; stored as bytes these are 108 and 63.
    EXPECT_EQ(e->grayScaleAmount, 0.82f);
    // Red's luminance is 0.299 × 255 = 76.2; 82 % of the way there.
    EXPECT_EQ(Shot(), Color(108 / 255.0f, 63 / 255.0f, 63 / 255.0f, 1));
    e->Hide();
    EXPECT_EQ(Shot(), Color(1, 0, 0, 1));
    // Out of range on purpose. The amount is limited during the frame and not on assignment, hence
    // the frame before the check. At 1 all three channels are the luminance, 76.
    e->grayScaleAmount = 3;
    Frames(1);
    EXPECT_EQ(e->grayScaleAmount, 1);
    EXPECT_EQ(Shot(), Color(76 / 255.0f, 76 / 255.0f, 76 / 255.0f, 1));
}

TEST_F(CameraEffectTest, WithoutAShaderThePicturePassesUnchanged) {
    CameraEffect* e = MakeEffect("");
    Frames(1);
    // With no shader there is no material, so even a shown effect has to copy the picture through;
    // the camera must not end up with an empty one.
    e->Show();
    EXPECT_EQ(e->material(), nullptr);
    EXPECT_EQ(Shot(), Color(1, 0, 0, 1));
}

TEST_F(CameraEffectTest, ADeviceWithoutImageEffectsOrTheShaderTurnsItOff) {
    RenderSystem::Current()->supportsImageEffects = false;
    CameraEffect* off = MakeEffect(CameraEffect::kGrayScaleShader);
    Frames(1);
    EXPECT_FALSE(off->Enabled());
    // Restored before the second effect is made, so that only the unsupported shader can be what
    // turns it off.
    RenderSystem::Current()->supportsImageEffects = true;
    Shader::Find("Test/Unsupported")->SetSupported(false);
    CameraEffect* unsupported = MakeEffect("Test/Unsupported");
    Frames(1);
    EXPECT_FALSE(unsupported->Enabled());
}

TEST_F(CameraEffectTest, DisablingDestroysTheMaterial) {
    CameraEffect* e = MakeEffect(CameraEffect::kGrayScaleShader);
    Frames(1);
    // The handle turns false once its object is destroyed, which a plain pointer could not show.
    // The effect owns this material and has to destroy it when disabled, or each switch off and on
    // would leave one behind.
    Handle<Material> m(e->material());
    ASSERT_TRUE(m);
    EXPECT_EQ(m->Shader(), CameraEffect::kGrayScaleShader);
    e->SetEnabled(false);
    EXPECT_FALSE(m);
}

using RoleModelDataTest = rendertest::RenderFixture;

TEST_F(RoleModelDataTest, ListsItsAttachmentPointsFromTheTemplate) {
    // Each "$ref" is a path that starts at the template's root name. The arrow is inactive and
    // must still be found, and the two bullet points must keep their order.
    auto t = ObjectTemplate::Parse(R"({"name": "Archer",
        "components": [{"type": "RoleModelData", "fields": {
            "effectAtkBones": [{"$ref": "Archer/Hand"}], "effectAtkBonesEffect": [{"$ref": "Archer/Arrow"}],
            "skill2BulletStartPoints": [{"$ref": "Archer/Hand"}, {"$ref": "Archer/Bow"}]}}],
        "children": [{"name": "Hand"}, {"name": "Bow"}, {"name": "Arrow", "active": false}]})",
                                   "Archer.json");
    ASSERT_TRUE(t.IsOk()) << t.Error();
    // The first star takes the template out of the result and the second follows its pointer. The
    // result was checked just before, since a failed parse has nothing to take out.
    SceneObject* archer = Object::Instantiate(**t);
    ASSERT_NE(archer, nullptr);
    auto* data = archer->GetComponent<shell::RoleModelData>();
    ASSERT_EQ(data->effectAtkBones.size(), 1u);
    EXPECT_EQ(data->effectAtkBones[0]->Name(), "Hand");
    EXPECT_EQ(data->effectAtkBonesEffect[0]->Name(), "Arrow");
    ASSERT_EQ(data->skill2BulletStartPoints.size(), 2u);
    EXPECT_EQ(data->skill2BulletStartPoints[1]->Name(), "Bow");
    // A list that the template does not mention stays empty and is no error.
    EXPECT_TRUE(data->skill3BulletStartPoints.empty());
}

}  // namespace
