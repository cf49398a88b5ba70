// The render effects and the engine classes under them as the scripts use them: the fog
// plane's calls (bad data raises a Lua error), script callbacks of the battle and trigger
// components, a stretch on a phone's screen, and cameras, rays, particles and lines from Lua.

#include <gtest/gtest.h>

#include <string>

#include "engine/collider.h"
#include "engine/line_renderer.h"
#include "engine/particle_system.h"
#include "engine/skeleton_animation.h"
#include "render/fog/fog_render.h"
#include "render/order/skeleton_stretch.h"
#include "scripting/scripting_fixture.h"

namespace {

// Fixture with a world and a Lua state started before each test body. The state lives as long as
// the test, so globals set in one Run call, such as fog or finished, can be read by a later one,
// while locals end with their chunk.
class RenderScriptsTest : public ::testing::Test {
  protected:
    RenderScriptsTest() { lua = &world.StartLua(); }
    // R chooses how the chunk's return value is converted; void is for chunks run only for their
    // effects.
    template <class R>
    R Run(const std::string& code) {
        return lua->DoString<R>(code);
    }
    scriptingtest::World world;
    bridge::LuaState* lua = nullptr;
};

// Drives the fog plane through its script calls in order: set the brush, Init, load data, then
// move the proxy. The brush is opaque in all its 64 pixels, so each cell under it is fully
// cleared.
TEST_F(RenderScriptsTest, TheFogPlaneAnswersTheScriptsCalls) {
    Run<void>(R"(
        local go = GameObject.new('Fog')
        go:AddComponent('MeshRenderer').sharedMaterial = Material.new(Shader.Find('Custom/Fog'))
        fog = go:AddComponent('FogRender')
        local brush = Texture2D.new(8, 8)
        for y = 0, 7 do for x = 0, 7 do brush:SetPixel(x, y, Color.new(0, 0, 0, 1)) end end
        fog.blobTex = brush
        keep = brush
        fog:Init(Vector2.new(128, 128))
    )");
    EXPECT_TRUE(Run<bool>("return FogRender.Instance == fog"));
    EXPECT_EQ(Run<int>("return #fog.fogTex"), 2);
    EXPECT_TRUE(Run<bool>("return fog.currentFogTex == fog.fogTex[1]"));
    // pcall turns the raised error into a value the test can read. The text cannot be Base64
    // because it contains spaces and an exclamation mark.
    const std::string error = Run<std::string>(
        "local ok, e = pcall(function() fog:SetFogData('not fog data!') end) return tostring(e)");
    EXPECT_NE(error.find("FogRender.SetFogData: the fog data is not Base64"), std::string::npos)
        << error;
    // Each '////' decodes to three bytes of 255 and '/w==' to one more: 5461 × 3 + 1 = 16384 = 128
    // × 128, one byte for each cell of the map.
    Run<void>("fog:SetFogData(string.rep('////', 5461) .. '/w==')");  // 16384 bytes of 255
    EXPECT_EQ(Run<std::string>("return fog:GetFogData()"), "");
    // The map lies on the world's x and z axes, so z = 64 becomes the cell's y. No frame is needed
    // before the changes can be read.
    Run<void>("fog:SetProxyPositionImmediate(Vector3.new(64, 0, 64))");
    const std::string changes = Run<std::string>("return fog:GetFogData()");
    // The 8 × 8 brush around cell (64, 64): x and y from 60 to 67, the first cell 60 + 128 × 60.
    EXPECT_EQ(changes.substr(0, 19), "[[7740,0],[7741,0],") << changes;
    // 8 × 8 cells changed. This is the second read since the move and it still returns them all,
    // so reading does not empty the list.
    EXPECT_EQ(Run<int>("return #require('cjson').decode(fog:GetFogData())"), 64);
    EXPECT_EQ(Run<float>("return fog.MapSize.x"), 128);
    // A proxy set by hand and flagged moves the brush as SetProxyPosition does.
    Run<void>("fog.proxyPosition = Vector2.new(0.25, 0.25) fog.proxyPositionDirty = true");
    world.Frames(4);
    // proxyPosition is a fraction of the map: 0.25 × 128 = 32, hence cell (32, 32), which held 255
    // until the brush reached it.
    EXPECT_EQ(shell::FogRender::Instance()->Grid().Opacity(32 + 128 * 32), 0);
}

// Each part stores a Lua function in a component and checks that it ran, through a global the
// function changes.
TEST_F(RenderScriptsTest, ScriptCallbacksHearTheEndsOfEffectsFadesAndTriggers) {
    Run<void>(R"(
        local fx = GameObject.new('Fx')
        local ps = fx:AddComponent('ParticleSystem')
        ps.loop = true
        effect = fx:AddComponent('BattleParticleEffect')
        finished = 0
        effect.onPlayFinish = function() finished = finished + 1 end
        effect:Play()
    )");
    world.Frames(3);
    EXPECT_TRUE(Run<bool>("return effect:IsAlive()"));
    // The system loops and would not end by itself, so the one finish call comes from Destroy,
    // before another frame runs.
    Run<void>("effect:Destroy()");
    EXPECT_EQ(Run<int>("return finished"), 1);

    Run<void>(R"(
        local unit = GameObject.new('Unit')
        local fade = unit:AddComponent('DeadFade')
        fade.enabled = false
        gone = false
        fade:SetData(unit.transform, function() gone = true end)
    )");
    world.Frames(5);  // 0.1 s frames: the width is gone after three
    EXPECT_TRUE(Run<bool>("return gone"));
    EXPECT_FALSE(Run<bool>("return GameObject.Find('Unit') ~= nil"));

    // Both objects are created at the origin and overlap from the start; that counts as one entry
    // over the three frames.
    Run<void>(R"(
        local gate = GameObject.new('Gate')
        gate:AddComponent('BoxCollider').isTrigger = true
        entered = 0
        gate:AddComponent('ColliderTrigger').callback = function() entered = entered + 1 end
        local hero = GameObject.new('Hero')
        hero:AddComponent('Rigidbody')
        hero:AddComponent('SphereCollider')
    )");
    world.Frames(3);
    EXPECT_EQ(Run<int>("return entered"), 1);
}

// The stretch is the screen's ratio over the target's: 2340 / 1080 = 2.1667, and 2.1667 / 1.7778 =
// 1.2187, applied to x and y alike. The original scale is kept as a Vector2, without a z, and the
// stretched scale ends with z = 0.
TEST_F(RenderScriptsTest, OnAWidePhoneTheSkeletonIsStretched) {
    world.app().Screen().SetResolution(2340, 1080);
    auto* o = engine::SceneObject::Create("Hero");
    o->AddComponent<engine::SkeletonGraphic>();
    auto* s = o->AddComponent<shell::SkeletonStretch>();
    s->TargetWidthHeightRatio = 1.7778f;
    world.Frames(1);
    const engine::Vector3 scale = o->GetTransform().LocalScale();
    EXPECT_NEAR(scale.x, 1.2187f, 1e-4f);
    EXPECT_NEAR(scale.y, 1.2187f, 1e-4f);
    EXPECT_EQ(scale.z, 0);
    EXPECT_EQ(s->originalLocalScale, engine::Vector2(1, 1));

    // 1600 / 1200 = 1.3333 is below the target, so nothing is shrunk and the whole scale, z
    // included, stays as it was.
    world.app().Screen().SetResolution(1600, 1200);
    auto* narrow = engine::SceneObject::Create("Narrow");
    narrow->GetTransform().SetLocalScale({2, 2, 1});
    narrow->AddComponent<shell::SkeletonStretch>()->TargetWidthHeightRatio = 1.7778f;
    world.Frames(1);
    EXPECT_EQ(narrow->GetTransform().LocalScale(), engine::Vector3(2, 2, 1));
}

// The camera looks straight down from y = 10 at a box whose top is at y = 0.5. Masks are bit sets:
// 256 is 1 << 8 and includes the ground's layer 8, while 1 selects layer 0 alone and misses it.
TEST_F(RenderScriptsTest, ScriptsUseCamerasRaysParticlesAndLines) {
    Run<void>(R"(
        local cam = GameObject.new('Main Camera')
        cam.tag = 'MainCamera'
        cam.transform.position = Vector3.new(0, 10, 0)
        cam.transform.eulerAngles = Vector3.new(90, 0, 0)
        cam:AddComponent('Camera')
        local ground = GameObject.new('Ground')
        ground.layer = 8
        ground:AddComponent('BoxCollider').size = Vector3.new(100, 1, 100)
        local ray = Camera.main:ScreenPointToRay(Vector3.new(960, 540, 0))
        hit, info = Physics.Raycast(ray, 1000, 256)
        missed = Physics.Raycast(ray, 1000, 1)
        local fx = GameObject.new('Fx')
        ps = fx:AddComponent('ParticleSystem')
        ps.emissionRate = 20
        ps.duration = -1
        line = fx:AddComponent('LineRenderer')
        line.positionCount = 2
        line:SetPosition(1, Vector3.new(0, 3, 0))
        line.textureMode = LineTextureMode.Tile
        Random.InitState(5)
        roll = Random.Range(1, 7)
        frac = Random.Range(0.5, 0.75)
    )");
    EXPECT_TRUE(Run<bool>("return hit"));
    // The ray starts on the near plane, 0.3 below the camera, and ends on the box's top: 10 - 0.3
    // - 0.5 = 9.2.
    EXPECT_NEAR(Run<float>("return info.distance"), 10 - 0.3f - 0.5f, 1e-4f);
    EXPECT_EQ(Run<std::string>("return info.collider.gameObject.name"), "Ground");
    EXPECT_FALSE(Run<bool>("return missed"));
    world.Frames(2);
    // 20 particles a second over two frames of 0.1 s make 4.
    EXPECT_EQ(Run<int>("return ps.particleCount"), 4);
    EXPECT_EQ(Run<float>("return ps.duration"), 0) << "a negative duration is refused";
    auto* line = engine::SceneObject::Find("Fx")->GetComponent<engine::LineRenderer>();
    // Line positions count from 0 in Lua as in C++, unlike the fogTex table, whose first entry is
    // 1.
    EXPECT_EQ(line->GetPosition(1), engine::Vector3(0, 3, 0));
    EXPECT_EQ(line->textureMode, engine::LineTextureMode::Tile);
    const int roll = Run<int>("return roll");
    // The integer range leaves out its upper bound, while the float range below may return it.
    EXPECT_GE(roll, 1);
    EXPECT_LT(roll, 7);
    const float frac = Run<float>("return frac");
    EXPECT_GE(frac, 0.5f);
    EXPECT_LE(frac, 0.75f);
}

}  // namespace
