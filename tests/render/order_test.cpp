// Render order and lightmap components: private material copies with a render queue (nested
// effects, repeated Apply, destruction), the invisible widget's geometry, a renderer bound to a
// widget's draw call, sorting orders, canvas meshes, atlas texture coordinates, baked lightmaps
// restored from templates, and trigger reports.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/camera.h"
#include "engine/collider.h"
#include "engine/lightmap_settings.h"
#include "engine/mesh_filter.h"
#include "engine/mesh_renderer.h"
#include "engine/object_template.h"
#include "engine/particle_system.h"
#include "engine/particle_system_renderer.h"
#include "engine/rigidbody.h"
#include "engine/sprite.h"
#include "engine/sprite_atlas.h"
#include "engine/ui/canvas.h"
#include "engine/ui/canvas_renderer.h"
#include "render/order/bind_render_queue_to_widget.h"
#include "render/order/collider_trigger.h"
#include "render/order/lightmap_components.h"
#include "render/order/render_queue_components.h"
#include "render/order/scale_texcoord.h"
#include "render/order/set_mesh_materials.h"
#include "render/order/ui_depth.h"
#include "render/order/ui_invisible_widget.h"
#include "render_test_util.h"
#include "toolkit/ui_draw_call.h"
#include "toolkit/ui_panel.h"
#include "toolkit/ui_sprite.h"

namespace {

using namespace engine;

using RenderOrderTest = rendertest::RenderFixture;

// Fixture for the queue tests: one particle material shared by the renderers a test builds, so a
// test can tell a private copy from the original by comparing pointers with &spark. The base
// class, and with it the runtime, is constructed before this material and destroyed after it.
class RenderQueueTest : public rendertest::RenderFixture {
  protected:
    RenderQueueTest() : spark("spark", "Particles/Additive") {}
    // Builds an object with a particle system and its renderer. A null parent leaves the object at
    // the top of the scene, and a null material is handed on as it is, giving a renderer with
    // nothing to copy. The material is set as shared, so passing &spark several times makes those
    // renderers point at one object.
    ParticleSystemRenderer* Particles(const char* name, SceneObject* parent, Material* m) {
        auto* o = SceneObject::Create(name);
        if (parent) o->GetTransform().SetParent(&parent->GetTransform(), false);
        o->AddComponent<ParticleSystem>();
        auto* r = o->AddComponent<ParticleSystemRenderer>();
        r->SetSharedMaterial(m);
        return r;
    }
    Material spark;
};

// Two queue components sit in one tree: Skill > OwnSystem (outer, 3100) > Trail, Bare and Glow
// (inner, 4200) > GlowSparks. Each component has to leave the renderer on its own object alone,
// and GlowSparks, which lies below both, has to end with the queue of the nearer one.
TEST_F(RenderQueueTest, ANestedEffectKeepsItsOwnQueueForItsOwnSystems) {
    auto* root = SceneObject::Create("Skill");
    ParticleSystemRenderer* own = Particles("OwnSystem", nullptr, &spark);
    own->Owner().GetTransform().SetParent(&root->GetTransform(), false);
    auto* outer = own->Owner().AddComponent<shell::SetParticleRenderQueue>();  // on its own object
    // The queue is set before the first frame because the copies are made during that frame; a
    // later change to the field would need another Apply to reach a material.
    outer->renderQueue = 3100;
    ParticleSystemRenderer* trail = Particles("Trail", &own->Owner(), &spark);
    // The nested effect: its component on "Glow", its systems below it.
    ParticleSystemRenderer* glowRoot = Particles("Glow", &own->Owner(), &spark);
    ParticleSystemRenderer* glow = Particles("GlowSparks", &glowRoot->Owner(), &spark);
    auto* inner = glowRoot->Owner().AddComponent<shell::SetParticleRenderQueue>();
    inner->renderQueue = 4200;
    // A renderer without a material must be passed over: it still has none after the frame and
    // adds no entry to a list.
    ParticleSystemRenderer* bare = Particles("Bare", &own->Owner(), nullptr);
    Frames(1);
    EXPECT_EQ(trail->SharedMaterial()->RenderQueue(), 3100);
    EXPECT_EQ(glow->SharedMaterial()->RenderQueue(), 4200) << "the nested one handles its own";
    EXPECT_EQ(own->SharedMaterial(), &spark) << "the component's own object is skipped too";
    EXPECT_EQ(bare->SharedMaterial(), nullptr);
    EXPECT_EQ(spark.RenderQueue(), 3000) << "the shared material is never touched";
    EXPECT_EQ(glowRoot->SharedMaterial(), &spark) << "nor does the nested one take its own";
    // The lists hold three entries together, yet only Trail and GlowSparks end on a material other
    // than spark. A list's size therefore counts the copies its component made, not the renderers
    // that still show them.
    EXPECT_EQ(outer->matList().size(), 2u);
    EXPECT_EQ(inner->matList().size(), 1u);
}

// Apply adds to matList and never reuses an earlier copy. The first frame makes copies[0] with the
// default 4000, and the explicit call makes copies[1] with 2450, which the renderer then shows.
// The replaced copy stays alive in the list until the component is destroyed.
TEST_F(RenderQueueTest, EachApplyMakesNewCopiesAndDestructionTakesThemAll) {
    auto* root = SceneObject::Create("Fx");
    ParticleSystemRenderer* a = Particles("A", root, &spark);
    auto* q = root->AddComponent<shell::SetParticleRenderQueue>();
    EXPECT_EQ(q->renderQueue, 4000);
    Frames(1);
    q->renderQueue = 2450;
    q->Apply();
    // Copied by value, because the component that owns the list is destroyed further down.
    const auto copies = q->matList();
    ASSERT_EQ(copies.size(), 2u);
    EXPECT_EQ(copies[0]->renderQueue, 4000);
    EXPECT_EQ(copies[1]->renderQueue, 2450);
    EXPECT_EQ(a->SharedMaterial(), copies[1]);
    // The handles have to be taken while the materials are alive. After the component is gone the
    // raw pointers in copies must not be followed, whereas a handle can still be tested and reads
    // false once its object is destroyed.
    Handle<Material> first(copies[0]), second(copies[1]);
    Object::DestroyImmediate(q);
    EXPECT_FALSE(first);
    EXPECT_FALSE(second);
}

// A renderer on an active child gets a copy at 3500, while one on an inactive child is skipped and
// keeps the shared stone. That is why matList holds one entry for two renderers.
TEST_F(RenderQueueTest, MeshRenderersUnderAnObjectGetQueue3500ByDefault) {
    Material stone("stone", "Standard");
    auto* root = SceneObject::Create("Tower");
    auto* child = SceneObject::Create("Roof");
    child->GetTransform().SetParent(&root->GetTransform(), false);
    auto* r = child->AddComponent<MeshRenderer>();
    r->SetSharedMaterial(&stone);
    auto* off = SceneObject::Create("Hidden");
    off->GetTransform().SetParent(&root->GetTransform(), false);
    off->SetActive(false);
    auto* hidden = off->AddComponent<MeshRenderer>();
    hidden->SetSharedMaterial(&stone);
    auto* q = root->AddComponent<shell::SetMeshRenderQueue>();
    Frames(1);
    EXPECT_EQ(r->SharedMaterial()->RenderQueue(), 3500);
    EXPECT_EQ(hidden->SharedMaterial(), &stone);
    EXPECT_EQ(q->matList().size(), 1u);
}

// The widget fills its geometry once by itself and turns fillGeometry off, so the values checked
// after two panel frames are still those first ones.
TEST_F(RenderOrderTest, AnInvisibleWidgetHoldsFourVerticesOnALine) {
    auto* panel = SceneObject::Create("Panel");
    panel->AddComponent<toolkit::UIPanel>();
    auto* slot = SceneObject::Create("Slot");
    slot->GetTransform().SetParent(&panel->GetTransform(), false);
    auto* w = slot->AddComponent<shell::UIInvisibleWidget>();
    EXPECT_FALSE(w->fillGeometry);
    // The panel draws it without ever filling it again.
    Frames(2);
    // All four points have y = 0 and z = 0, so any triangle made from them has no area and covers
    // no pixel. The widget nevertheless has a full set of four vertices, texture coordinates and
    // colours for the panel to batch.
    EXPECT_EQ(w->geometry.verts,
              (std::vector<Vector3>{{1, 0, 0}, {2, 0, 0}, {3, 0, 0}, {4, 0, 0}}));
    EXPECT_EQ(w->geometry.uvs, (std::vector<Vector2>{{0, 0}, {0, 1}, {1, 1}, {1, 0}}));
    EXPECT_EQ(w->geometry.cols, std::vector<Color>(4, Color::White()));
    Texture2D* own = w->mainTexture();
    ASSERT_NE(own, nullptr);
    Material m("m");
    // Assigning a material has no effect on this widget: it goes on reporting its own texture and
    // a null material.
    w->SetMaterial(&m);
    EXPECT_EQ(w->mainTexture(), own);
    EXPECT_EQ(w->material(), nullptr);
}

// Follows one widget through three states: outside a panel (queue 0), under a panel that starts at
// 3007, and under the same panel moved to 2990. The component must keep watching the widget, since
// the draw call appears only after its first frames and its queue changes later.
TEST_F(RenderOrderTest, ARendererTakesTheQueueOfItsWidgetsDrawCall) {
    Material glow("glow", "Particles/Additive");
    auto* cam = SceneObject::Create("Cam")->AddComponent<Camera>();
    cam->GetTransform().SetPosition({0, 0, -10});
    auto* panelObject = SceneObject::Create("Panel");
    auto* panel = panelObject->AddComponent<toolkit::UIPanel>();
    // With an explicit queue the panel's draw calls start at startingRenderQueue, so its only
    // widget lands on exactly 3007 and the test can name the number.
    panel->renderQueue = toolkit::UIPanel::RenderQueue::Explicit;
    panel->startingRenderQueue = 3007;
    auto* slotObject = SceneObject::Create("Slot");
    auto* slot = slotObject->AddComponent<shell::UIInvisibleWidget>();
    auto* fx = SceneObject::Create("Fx");
    auto* r = fx->AddComponent<MeshRenderer>();
    r->SetSharedMaterial(&glow);
    auto* bind = fx->AddComponent<shell::BindRenderQueueToWidget>();
    bind->bindTarget = slot;
    Frames(2);
    EXPECT_EQ(bind->renderQueue_ReadOnly, 0) << "no draw call outside a panel";
    slotObject->GetTransform().SetParent(&panelObject->GetTransform(), false);
    Frames(2);
    EXPECT_EQ(bind->renderQueue_ReadOnly, 3007);
    EXPECT_EQ(r->SharedMaterial()->renderQueue, 3007);
    EXPECT_NE(r->SharedMaterial(), &glow);
    // The field of an untouched material is -1, meaning that no queue was set on it. The 3007 was
    // therefore written to the renderer's private copy and not to the shared material.
    EXPECT_EQ(glow.renderQueue, -1);
    const auto infos = log.Of(LogType::Log);
    // Stops the test here when nothing was logged, because back() on an empty vector is undefined.
    ASSERT_FALSE(infos.empty());
    EXPECT_EQ(infos.back(), "BindRenderQueueToWidget 'Fx': render queue 3007");
    panel->startingRenderQueue = 2990;
    Frames(2);
    EXPECT_EQ(r->SharedMaterial()->renderQueue, 2990);
}

// UIDepth has two modes. With isUI left at its default it sorts through a Canvas on its own
// object, adding one if needed; with isUI off it writes the order to the renderers on its object
// and below, and adds no Canvas.
TEST_F(RenderOrderTest, DepthSortsACanvasOrEveryRendererBelow) {
    auto* ui = SceneObject::Create("Popup");
    auto* depth = ui->AddComponent<shell::UIDepth>();
    depth->order = 12;
    Frames(1);
    auto* canvas = ui->GetComponent<Canvas>();
    ASSERT_NE(canvas, nullptr) << "added when missing";
    EXPECT_TRUE(canvas->overrideSorting);
    EXPECT_EQ(canvas->sortingOrder, 12);

    auto* fx = SceneObject::Create("Fx");
    // The object stays inactive while it is put together, so isUI and order already have their
    // final values when the component first becomes active.
    fx->SetActive(false);
    auto* r1 = fx->AddComponent<Renderer>();
    auto* child = SceneObject::Create("Spark");
    child->GetTransform().SetParent(&fx->GetTransform(), false);
    auto* r2 = child->AddComponent<Renderer>();
    auto* d = fx->AddComponent<shell::UIDepth>();
    d->isUI = false;
    d->order = -3;
    fx->SetActive(true);
    Frames(1);
    EXPECT_EQ(r1->sortingOrder, -3);
    EXPECT_EQ(r2->sortingOrder, -3);
    EXPECT_EQ(fx->GetComponent<Canvas>(), nullptr);
}

// No frame is run here: activating the object is enough to send the mesh and materials to the
// canvas renderer. They must be assigned while it is inactive, or the component would be enabled
// with nothing to send.
TEST_F(RenderOrderTest, MeshAndMaterialsGoIntoTheCanvasRendererWhenEnabled) {
    Mesh quad("quad");
    quad.vertices = {{0, 0, 0}, {0, 1, 0}, {1, 1, 0}, {1, 0, 0}};
    quad.triangles = {0, 1, 2, 2, 3, 0};
    Material a("a"), b("b");
    auto* o = SceneObject::Create("Model");
    o->SetActive(false);
    auto* cr = o->AddComponent<CanvasRenderer>();
    auto* s = o->AddComponent<shell::SetMeshMaterials>();
    s->Mesh = &quad;
    s->Materials = {&a, &b};
    o->SetActive(true);
    EXPECT_EQ(cr->Vertices().size(), 4u);
    EXPECT_EQ(cr->Indices().size(), 6u);
    EXPECT_EQ(cr->materialCount(), 2);
    EXPECT_EQ(cr->GetMaterial(1), &b);
}

// The component turns the sprite's pixel rectangle into fractions of the atlas texture and writes
// them to the atlas material. The sizes are powers of two or small multiples of them, so the
// results are exact floats and can be compared with EXPECT_EQ.
TEST_F(RenderOrderTest, TheAtlasMaterialLearnsWhereTheSpriteLies) {
    Texture2D sheet("sheet", 512, 256);
    SpriteAtlas atlas("ui");
    atlas.SetTexture(&sheet);
    Material m("ui_mat", "Custom/AtlasSprite");
    atlas.SetMaterial(&m);
    atlas.AddSprite(std::make_unique<Sprite>("gem", Rect(128, 64, 64, 32)));
    auto* o = SceneObject::Create("Gem");
    o->SetActive(false);
    auto* sprite = o->AddComponent<toolkit::UISprite>();
    sprite->SetAtlas(&atlas);
    sprite->spriteName = "gem";
    // Clears the flag raised by the set-up, so that hasChanged() further down can only come from
    // the component.
    sprite->ClearChanged();
    auto* st = o->AddComponent<shell::ScaleTexcoord>();
    o->SetActive(true);
    EXPECT_EQ(st->s.Get(), sprite);
    // For the rectangle at (128, 64), 64 wide and 32 high, on a 512 × 256 sheet: 64 / 512 = 0.125,
    // 32 / 256 = 0.125 and 128 / 512 = 0.25. The vertical offset is measured to the far edge of
    // the rectangle, not to its y: (64 + 32) / 256 = 0.375.
    EXPECT_EQ(st->wr, 0.125f);
    EXPECT_EQ(st->hr, 0.125f);
    EXPECT_EQ(st->offX, 0.25f);
    EXPECT_EQ(st->offY, 0.375f);
    EXPECT_EQ(m.GetFloat("_WidthRate"), 0.125f);
    EXPECT_EQ(m.GetFloat("_HeightRate"), 0.125f);
    EXPECT_EQ(m.GetFloat("_XOffset"), 0.25f);
    EXPECT_EQ(m.GetFloat("_YOffset"), 0.375f);
    EXPECT_EQ(sprite->width(), 64);
    EXPECT_EQ(sprite->height(), 32);
    EXPECT_TRUE(sprite->hasChanged());
    // Every frame again: another sprite of the atlas.
    atlas.AddSprite(std::make_unique<Sprite>("coin", Rect(0, 0, 256, 256)));
    sprite->spriteName = "coin";
    Frames(2);
    // The coin is 256 / 512 = 0.5 wide, and its far edge lies at (0 + 256) / 256 = 1.
    EXPECT_EQ(m.GetFloat("_WidthRate"), 0.5f);
    EXPECT_EQ(m.GetFloat("_YOffset"), 1.0f);

    auto* lonely = SceneObject::Create("NoSprite")->AddComponent<shell::ScaleTexcoord>();
    Frames(1);
    EXPECT_EQ(lonely->wr, 0) << "nothing happens without a sprite";
}

// The template stores lightmap indices per renderer and is instantiated before any lightmap is
// set, so the renderers' records and the scene's list must work in either order. The records also
// refer to Wall and Roof, which come later in the JSON than the component naming them.
TEST_F(RenderOrderTest, LightmapsComeBackForTemplatesAndScenesLoadedLater) {
    auto t = ObjectTemplate::Parse(R"({"name": "House",
        "components": [{"type": "TemplateLightmapData", "fields": {"m_RendererInfo": [
            {"renderer": {"$ref": "House/Wall"}, "lightmapIndex": 1,
             "lightmapOffsetScale": [0.5, 0.25, 0.5, 0]},
            {"renderer": {"$ref": "House/Roof"}, "lightmapIndex": 4}]}}],
        "children": [{"name": "Wall", "components": [{"type": "MeshRenderer"}]},
                     {"name": "Roof", "components": [{"type": "MeshRenderer"}]}]})",
                                   "House.json");
    ASSERT_TRUE(t.IsOk()) << t.Error();
    SceneObject* house = Object::Instantiate(**t);
    ASSERT_NE(house, nullptr);
    Texture2D a("lm0", 4, 4), b("lm1", 4, 4);
    auto* scene = SceneObject::Create("Lighting")->AddComponent<shell::SetLightMapData>();
    scene->LightMaps = {&a, &b};
    Frames(1);
    auto* wall = house->GetTransform().Find("Wall")->Owner().GetComponent<MeshRenderer>();
    EXPECT_EQ(wall->lightmapIndex, 1);
    EXPECT_EQ(wall->lightmapScaleOffset, (Vector4{0.5f, 0.25f, 0.5f, 0}));
    const auto list = LightmapSettings::GetLightmaps();
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[1].lightmapColor.Get(), &b);
    EXPECT_EQ(list[1].lightmapDir.Get(), nullptr);

    auto* other = SceneObject::Create("Other")->AddComponent<shell::SetSceneLightmapSetting>();
    other->lightmaps = {&b};
    Frames(1);
    // The second component replaces the list instead of adding to it: two entries become one.
    ASSERT_EQ(LightmapSettings::GetLightmaps().size(), 1u);
    EXPECT_EQ(LightmapSettings::GetLightmaps()[0].lightmapColor.Get(), &b);

    auto bad =
        ObjectTemplate::Parse(R"({"name": "Bad", "components": [{"type": "TemplateLightmapData",
        "fields": {"m_RendererInfo": [{"renderer": null, "lightmapIndex": 0, "scale": 1}]}}]})",
                              "Bad.json");
    // Parsing accepts the misspelt field; the record's keys are checked only on instantiation,
    // which then returns null and logs a single error.
    ASSERT_TRUE(bad.IsOk());
    EXPECT_EQ(Object::Instantiate(**bad), nullptr);
    ASSERT_EQ(log.Of(LogType::Error).size(), 1u);
    EXPECT_NE(log.Of(LogType::Error)[0].find("unknown key \"scale\" in a renderer record"),
              std::string::npos);
}

// The hero starts 5 units away, clear of the gate, and is then moved onto it. Five further frames
// of overlap must still give one callback and one log line.
TEST_F(RenderOrderTest, ATriggerEntryIsLoggedAndReported) {
    // Matches the fixture's 1/60 s frame, so physics steps keep pace with the frames counted
    // below.
    rt.GetClock().SetFixedDeltaTime(1.0 / 60.0);
    auto* gate = SceneObject::Create("Gate");
    gate->AddComponent<BoxCollider>()->isTrigger = true;
    auto* trigger = gate->AddComponent<shell::ColliderTrigger>();
    int calls = 0;
    trigger->callback = [&] { ++calls; };
    auto* hero = SceneObject::Create("Hero");
    hero->AddComponent<Rigidbody>();
    hero->AddComponent<SphereCollider>();
    hero->GetTransform().SetPosition({5, 0, 0});
    Frames(2);
    EXPECT_EQ(calls, 0);
    hero->GetTransform().SetPosition({0, 0, 0});
    Frames(5);
    EXPECT_EQ(calls, 1) << "staying is not entering";
    const auto lines = log.Of(LogType::Log);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0], "ColliderTrigger: entered by Hero");
}

}  // namespace
