// What the toolkit's panels hand to the rasterizer: sprites (sliced, tiled, filled, flipped)
// from a 4 × 4 atlas in screen pixels, textures, widgets' post-fill hooks, soft-clipped panels'
// clip regions and culling, batches in render-queue order across panels; how little a static
// screen costs: geometry is refilled only for the widgets that changed; and moving a target
// back within a panel.

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "engine/bundle_test_util.h"
#include "engine/draw_list.h"
#include "engine/object_template.h"
#include "engine/raster_test_util.h"
#include "toolkit/spring_position.h"
#include "toolkit/toolkit_test_world.h"
#include "toolkit/ui_basic_sprite.h"
#include "toolkit/ui_camera.h"
#include "toolkit/ui_grid.h"
#include "toolkit/ui_label.h"
#include "toolkit/ui_panel.h"
#include "toolkit/ui_root.h"
#include "toolkit/ui_scroll_view.h"
#include "toolkit/ui_sprite.h"
#include "toolkit/ui_texture.h"

namespace {

using engine::DrawCall;
using engine::DrawList;
using engine::SceneObject;
using engine::Vector2;
using toolkit::UIBasicSprite;
using toolkit::UIDrawCall;
using toolkit::UIPanel;
using toolkittest::ToolkitWorld;

// Builds small toolkit scenes, draws them and checks the resulting draw list down to vertex
// positions, texture coordinates and colours. Most tests put widgets under a panel in a
// ToolkitWorld, call Draw and compare quads through ExpectQuad, in screen pixels with the centre
// at (32, 16). Others read the counters that show when geometry was refilled, or check the offsets
// that bring content back into a panel's region. The last parts cover the root's scale on
// different screens and toolkit components loaded from templates and bundles. A widget's change
// shows in the next Draw, so tests change, draw again and then compare.
struct Corner {
    float x, y, u, v;
};
// Lets ExpectQuad's trace message print the corner it wanted.
std::ostream& operator<<(std::ostream& os, const Corner& c) {
    return os << "(" << c.x << "," << c.y << " uv " << c.u << "," << c.v << ")";
}
// Quad n takes vertices 4n to 4n + 3, so quad 4 reads 16 … 19. The corners run bottom left, top
// left, top right, bottom right, and the array reference makes the compiler insist on exactly
// four. The size check comes first, as it stops the loop from reading past the end; it ends this
// function but not the calling test.
void ExpectQuad(const DrawCall& call, std::size_t quad, const Corner (&want)[4]) {
    ASSERT_GE(call.vertices.size(), 4 * quad + 4);
    for (std::size_t k = 0; k < 4; ++k) {
        const engine::DrawVertex& v = call.vertices[4 * quad + k];
        SCOPED_TRACE(::testing::Message() << "quad " << quad << " corner " << k << " " << want[k]);
        EXPECT_NEAR(v.position.x, want[k].x, 1e-3);
        EXPECT_NEAR(v.position.y, want[k].y, 1e-3);
        EXPECT_NEAR(v.uv.x, want[k].u, 1e-4);
        EXPECT_NEAR(v.uv.y, want[k].v, 1e-4);
    }
}

class UIPanelTest : public ::testing::Test {
  protected:
    ToolkitWorld w;
};

TEST_F(UIPanelTest, ASlicedSpriteKeepsItsBordersOnTheScreen) {
    UIPanel* p = w.Panel("Panel");
    auto* s = w.Sprite("Frame", &p->Owner(), "frame", 12, 8);
    s->SetType(UIBasicSprite::Type::Sliced);
    DrawList list = w.Draw();
    ASSERT_EQ(list.Calls().size(), 1u);
    const DrawCall& call = list.Calls()[0];
    EXPECT_EQ(call.texture, w.texture());
    EXPECT_FALSE(call.clip.enabled);
    // Centred at the screen's centre: 26 … 38 × 12 … 20.
    ASSERT_EQ(call.vertices.size(), 36u);
    // Nine patches of four vertices make 36, and two triangles for each patch make 9 × 6 = 54
    // indices.
    EXPECT_EQ(call.indices.size(), 54u);
    // The bottom left corner patch: one pixel on the screen for one of the texture's four texels,
    // hence a quarter in u and v.
    ExpectQuad(call, 0,
               {{26, 12, 0, 0}, {26, 13, 0, 0.25f}, {27, 13, 0.25f, 0.25f}, {27, 12, 0.25f, 0}});
    // The middle patch takes up all the stretching: 10 × 6 pixels show the inner half of the
    // texture, while the borders stay one pixel wide.
    ExpectQuad(call, 4,
               {{27, 13, 0.25f, 0.25f},
                {27, 19, 0.25f, 0.75f},
                {37, 19, 0.75f, 0.75f},
                {37, 13, 0.75f, 0.25f}});
    // The pivot puts the rectangle around the object's position.
    s->SetPivot(toolkit::Pivot::BottomLeft);
    list = w.Draw();
    // The same corners as before the pivot changed: the picture must not move.
    ExpectQuad(list.Calls()[0], 0,
               {{26, 12, 0, 0}, {26, 13, 0, 0.25f}, {27, 13, 0.25f, 0.25f}, {27, 12, 0.25f, 0}});
    // Instead the object moves to the sprite's bottom left corner, half of 12 × 8 away from the
    // centre.
    EXPECT_EQ(s->GetTransform().LocalPosition(), engine::Vector3(-6, -4, 0));
}

// One row of the geometry table. The total number of quads is checked in full, but corners may
// list just the first few of them.
struct SpriteCase {
    const char* name;
    const char* sprite;
    UIBasicSprite::Type type;
    UIBasicSprite::Flip flip;
    UIBasicSprite::FillDirection fill;
    float amount;
    bool invert;
    int width, height;
    std::vector<Corner> corners;  // the first quads, four corners each
    std::size_t quads;
};
void PrintTo(const SpriteCase& c, std::ostream* os) {
    *os << c.name;
}

class UISpriteGeometryTest : public UIPanelTest,
                             public ::testing::WithParamInterface<SpriteCase> {};

TEST_P(UISpriteGeometryTest, FillsItsRectangle) {
    const SpriteCase& c = GetParam();
    UIPanel* p = w.Panel("Panel");
    auto* s = w.Sprite("Sprite", &p->Owner(), c.sprite, c.width, c.height);
    s->SetType(c.type);
    s->SetFlip(c.flip);
    s->SetFillDirection(c.fill);
    s->SetFillAmount(c.amount);
    s->SetInvert(c.invert);
    DrawList list = w.Draw();
    ASSERT_EQ(list.Calls().size(), 1u);
    // The total is checked apart from the corners, so a row that lists two quads of fifteen still
    // notices a missing tile.
    EXPECT_EQ(list.Calls()[0].vertices.size(), 4 * c.quads);
    for (std::size_t q = 0; q < c.corners.size() / 4; ++q) {
        // ExpectQuad takes an array of exactly four corners, so each group of four is copied out
        // of the row's flat list.
        Corner want[4] = {c.corners[4 * q], c.corners[4 * q + 1], c.corners[4 * q + 2],
                          c.corners[4 * q + 3]};
        ExpectQuad(list.Calls()[0], q, want);
    }
}

using T = UIBasicSprite::Type;
using F = UIBasicSprite::Flip;
using D = UIBasicSprite::FillDirection;
// An 8 × 4 sprite at the centre covers 28 … 36 × 14 … 18. Flipping swaps u and leaves the
// positions alone. An inverted fill of 0.25 keeps 8 × 0.25 = 2 pixels at the right end, 34 … 36,
// with u from 0.75 to 1, so the texture is cut and not squeezed. Half a radial fill is two whole
// quarters, so two quads. In the tiled row the first corner is one pixel wide and the tile beside
// it two, from 29 to 31.
INSTANTIATE_TEST_SUITE_P(
    Table, UISpriteGeometryTest,
    ::testing::Values(
        SpriteCase{"SimpleFlippedHorizontally",
                   "plain",
                   T::Simple,
                   F::Horizontally,
                   D::Horizontal,
                   1,
                   false,
                   8,
                   4,
                   {{28, 14, 1, 0}, {28, 18, 1, 1}, {36, 18, 0, 1}, {36, 14, 0, 0}},
                   1},
        // The inside (2 × 2 pixels) repeats over 8 × 4 less the borders: 6 × 2, three tiles;
        // row by row from the bottom: a corner, the bottom edge's tiles, a corner, ...
        SpriteCase{"TiledRepeatsTheInside",
                   "frame",
                   T::Tiled,
                   F::Nothing,
                   D::Horizontal,
                   1,
                   false,
                   8,
                   4,
                   {{28, 14, 0, 0},
                    {28, 15, 0, 0.25f},
                    {29, 15, 0.25f, 0.25f},
                    {29, 14, 0.25f, 0},
                    {29, 14, 0.25f, 0},
                    {29, 15, 0.25f, 0.25f},
                    {31, 15, 0.75f, 0.25f},
                    {31, 14, 0.75f, 0}},
                   // 4 corners, 3 + 3 edge tiles across, 1 + 1 down the sides, 3 in the middle
                   15},
        SpriteCase{"FilledFromTheRightWhenInverted",
                   "plain",
                   T::Filled,
                   F::Nothing,
                   D::Horizontal,
                   0.25f,
                   true,
                   8,
                   4,
                   {{34, 14, 0.75f, 0}, {34, 18, 0.75f, 1}, {36, 18, 1, 1}, {36, 14, 1, 0}},
                   1},
        SpriteCase{"Radial360HalfIsTwoQuarters",
                   "plain",
                   T::Filled,
                   F::Nothing,
                   D::Radial360,
                   0.5f,
                   false,
                   8,
                   4,
                   // Counter-clockwise from the bottom: the bottom-right quarter first.
                   {{32, 16, 0.5f, 0.5f}, {32, 14, 0.5f, 0}, {36, 14, 1, 0}, {36, 16, 1, 0.5f}},
                   2}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(UIPanelTest, ASoftClippedPanelClipsItsBatchAndSkipsWidgetsOutside) {
    UIPanel* p = w.Panel("Clip");
    p->SetClipping(UIDrawCall::Clipping::SoftClip);
    p->SetBaseClipRegion({0, 0, 20, 10});
    p->SetClipSoftness({2, 1});
    std::vector<UIPanel*> moved;
    // The hook notes the panel it was called with, so the journal shows both how often it ran and
    // for whom.
    p->onClipMove = [&](UIPanel* panel) { moved.push_back(panel); };
    p->SetClipOffset({3, 0});
    // Setting the same offset again is no move, so the hook must have run once.
    p->SetClipOffset({3, 0});
    EXPECT_EQ(moved, std::vector<UIPanel*>{p});
    w.Sprite("In", &p->Owner(), "plain", 4, 4);
    // Four wide at x 20, this sprite spans 18 … 22, while the region around 3 ends at 13.
    auto* out = w.Sprite("Out", &p->Owner(), "plain", 4, 4, {20, 0, 0});
    DrawList list = w.Draw();
    ASSERT_EQ(list.Calls().size(), 1u);
    const DrawCall& call = list.Calls()[0];
    EXPECT_TRUE(call.clip.enabled);
    // The region 20 × 10 around (3, 0): screen 25 … 45 × 11 … 21, fading over 2 × 1 pixels.
    EXPECT_EQ(call.clip.rect, engine::Rect(25, 11, 20, 10));
    EXPECT_EQ(call.clip.softness, Vector2(2, 1));
    // Only the widget inside is drawn; the other one is culled.
    EXPECT_EQ(call.vertices.size(), 4u);
    EXPECT_FALSE(out->isVisible());
    // The view size is the whole region; the soft edge isn't taken off.
    EXPECT_EQ(p->GetViewSize(), Vector2(20, 10));
    auto corners = p->worldCorners();
    // The region's left edge is 3 - 10 = -7 units from the centre.
    EXPECT_NEAR(corners[0].x, -7.0f / 16, 1e-5);  // world units: the root scales 1 / 16
    // Moving the clip brings it back.
    p->SetClipOffset({15, 0});
    // Around 15 the region spans 5 … 25 and holds the sprite's 18 … 22 again. Culling must be
    // decided anew when only the clip has moved and the widget itself hasn't changed.
    list = w.Draw();
    EXPECT_TRUE(out->isVisible());
}

TEST_F(UIPanelTest, BatchesFollowPanelDepthAndRenderQueues) {
    // The panel with the higher depth is made first, so creation order can't pass for depth order.
    UIPanel* top = w.Panel("Top", nullptr, 5);
    UIPanel* bottom = w.Panel("Bottom", nullptr, 1);
    w.Sprite("A", &top->Owner(), "plain", 4, 4)->SetColor({1, 0, 0, 1});
    // Two widgets of one texture in a row share a batch; depth orders them.
    auto* b1 = w.Sprite("B1", &bottom->Owner(), "plain", 4, 4);
    auto* b2 = w.Sprite("B2", &bottom->Owner(), "plain", 4, 4);
    b1->SetDepth(2);
    // B2 is made after B1 but lies below it, so its green vertices must open the shared batch.
    b2->SetDepth(1);
    b2->SetColor({0, 1, 0, 1});
    DrawList list = w.Draw();
    // One batch for the bottom panel's two sprites, 2 × 4 = 8 vertices, and one for the top panel.
    // All use the same texture, yet a batch doesn't reach across panels.
    ASSERT_EQ(list.Calls().size(), 2u);
    ASSERT_EQ(list.Calls()[0].vertices.size(), 8u);
    EXPECT_EQ(list.Calls()[0].vertices[0].color, engine::Color(0, 1, 0, 1));
    EXPECT_EQ(list.Calls()[1].vertices[0].color, engine::Color(1, 0, 0, 1));
    ASSERT_EQ(bottom->drawCalls().size(), 1u);
    // Queues are handed out upwards from 3000 in drawing order, so the upper panel's batch
    // continues at 3001.
    EXPECT_EQ(bottom->drawCalls()[0]->renderQueue, 3000);
    EXPECT_EQ(top->drawCalls()[0]->renderQueue, 3001);
    // The widget and its panel point at the same draw call object, which counts both sprites.
    EXPECT_EQ(b1->drawCall(), bottom->drawCalls()[0]);
    EXPECT_EQ(bottom->drawCalls()[0]->widgetCount, 2);
    // An explicit queue below the other panel's draws first whatever the depth.
    top->renderQueue = UIPanel::RenderQueue::Explicit;
    // 2500 is below the other panel's 3000, so the red sprite now comes first although its panel
    // still has depth 5.
    top->startingRenderQueue = 2500;
    list = w.Draw();
    EXPECT_EQ(list.Calls()[0].vertices[0].color, engine::Color(1, 0, 0, 1));
}

TEST_F(UIPanelTest, AStaticScreenRefillsNothingAndAChangeRefillsOneWidget) {
    UIPanel* p = w.Panel("Panel");
    std::vector<toolkit::UISprite*> sprites;
    // Sprites 4 wide at steps of 5 don't overlap, and the last one ends at 32 + 22 = 54 on a
    // screen 64 wide, so all five are drawn.
    for (int i = 0; i < 5; ++i)
        sprites.push_back(w.Sprite("S", &p->Owner(), "plain", 4, 4, {i * 5.0f, 0, 0}));
    w.Draw();
    // Sums the refills of all five sprites. The counters only grow, so the difference between two
    // sums is the work done in between.
    auto fills = [&] {
        std::uint64_t n = 0;
        for (auto* s : sprites) n += s->fillCount();
        return n;
    };
    EXPECT_EQ(fills(), 5u);
    // Taken after the first draw, which has to build the batch; five idle draws must leave this
    // number and the fill count as they are.
    std::uint64_t rebuilds = p->drawCallRebuilds();
    for (int i = 0; i < 5; ++i) w.Draw();
    EXPECT_EQ(fills(), 5u);
    EXPECT_EQ(p->drawCallRebuilds(), rebuilds);
    sprites[2]->SetColor({0.5f, 0.5f, 0.5f, 1});
    w.Draw();
    EXPECT_EQ(fills(), 6u);
    // The sum went from 5 to 6 and this sprite from 1 to 2, so the one extra refill was its own.
    EXPECT_EQ(sprites[2]->fillCount(), 2u);
    // Moving the panel maps the same geometry anew.
    p->GetTransform().SetLocalPosition({3, 0, 0});
    DrawList list = w.Draw();
    EXPECT_EQ(fills(), 6u);
    // The first sprite's left edge: 32 + 3 - 2 = 33. The position is new although the fill count
    // stayed at 6.
    EXPECT_NEAR(list.Calls()[0].vertices[0].position.x, 33, 1e-3);
}

TEST_F(UIPanelTest, AlphaMultipliesDownThePanelsAndWidgets) {
    UIPanel* p = w.Panel("Panel");
    auto* parent = w.Sprite("Parent", &p->Owner(), "plain", 4, 4);
    auto* child = w.Sprite("Child", &parent->Owner(), "plain", 4, 4);
    parent->SetAlpha(0.5f);
    child->SetAlpha(0.5f);
    w.Draw();
    // Changed after a first draw, so the new panel alpha has to reach widgets whose geometry is
    // already filled.
    p->SetAlpha(0.5f);
    DrawList list = w.Draw();
    // Three factors of a half, from the panel, the parent and the child itself: 0.5 × 0.5 × 0.5 =
    // 0.125.
    EXPECT_FLOAT_EQ(child->finalAlpha(), 0.125f);
    ASSERT_EQ(list.Calls().size(), 1u);
    // The parent's quad takes vertices 0 … 3, so vertex 4 is the child's first.
    EXPECT_FLOAT_EQ(list.Calls()[0].vertices[4].color.a, 0.125f);
}

TEST_F(UIPanelTest, WidgetsWithoutASpriteOrPanelDrawNothingAndJoinAPanelLater) {
    SceneObject* loose = ToolkitWorld::Under("Loose", w.root());
    // The atlas has no sprite of this name. The widget must add nothing to the batch, even once
    // there is a panel.
    w.Sprite("Missing", loose, "no such sprite", 4, 4);
    auto* later = w.Sprite("Later", loose, "plain", 4, 4);
    EXPECT_TRUE(w.Draw().Empty());
    // The panel arrives on the parent after its widgets were made and drawn without one; they have
    // to find it by the next draw.
    loose->AddComponent<UIPanel>();
    DrawList list = w.Draw();
    ASSERT_EQ(list.Calls().size(), 1u);
    // One quad, from "Later" alone.
    EXPECT_EQ(list.Calls()[0].vertices.size(), 4u);
    EXPECT_EQ(later->panel(), loose->GetComponent<UIPanel>());
}

TEST_F(UIPanelTest, ConstrainOffsetsCoverOrContainTheRegion) {
    UIPanel* p = w.Panel("Panel");
    p->SetClipping(UIDrawCall::Clipping::ConstrainButDontClip);
    // The region reaches from -10 to 10 on both axes, and the offsets below are what must be added
    // to a box.
    p->SetBaseClipRegion({0, 0, 20, 20});
    const struct {
        Vector2 min, max;
        engine::Vector3 offset;
    } cases[] = {
        {{-5, -5}, {5, 5}, {0, 0, 0}},        // inside
        {{5, -5}, {15, 5}, {-5, 0, 0}},       // sticks out right
        {{-10, -50}, {10, 0}, {0, 10, 0}},    // taller: must cover the top
        {{-10, -10}, {10, 50}, {0, 0, 0}},    // taller and covering
        {{-30, -10}, {-10, 10}, {20, 0, 0}},  // wholly left of it
    };
    // A box that fits is pushed back inside: a right edge at 15 is 5 too far, so x gets -5. A box
    // larger than the region must cover it instead: a top edge at 0 has to rise by 10 to reach the
    // region's top. The box wholly to the left is exactly as wide as the region, so moving it by
    // 20 fills it.
    for (const auto& c : cases)
        EXPECT_EQ(p->CalculateConstrainOffset(c.min, c.max), c.offset)
            << c.min.x << "," << c.min.y << " " << c.max.x << "," << c.max.y;
}

TEST_F(UIPanelTest, ConstrainTargetToBoundsMovesTheTargetsWidgetsInsideAtOnceOrBySpring) {
    UIPanel* p = w.Panel("Panel");
    p->SetClipping(UIDrawCall::Clipping::ConstrainButDontClip);
    p->SetBaseClipRegion({0, 0, 20, 20});
    // A 10 × 10 box at x 15: 10 … 20 against the region's -10 … 10.
    SceneObject* target = ToolkitWorld::Under("Target", &p->Owner(), {15, 0, 0});
    w.Sprite("Box", target, "plain", 10, 10);
    engine::Transform& t = target->GetTransform();
    // With true the target jumps at once: its right edge at 20 is 10 past the region, so x goes
    // from 15 to 5.
    EXPECT_TRUE(p->ConstrainTargetToBounds(t, true));
    EXPECT_EQ(t.LocalPosition(), engine::Vector3(5, 0, 0));
    // Now that the box is inside, there is nothing to move, and the result says so.
    EXPECT_FALSE(p->ConstrainTargetToBounds(t, true));
    // 15 below: a spring of strength 13 takes it up to y -5.
    t.SetLocalPosition({0, -20, 0});
    // The box spans y -25 … -15 and the region's bottom is at -10, so 15 is missing. With false
    // the call reports that a move is needed but leaves the position alone and hands it to a
    // SpringPosition on the target.
    EXPECT_TRUE(p->ConstrainTargetToBounds(t, false));
    EXPECT_EQ(t.LocalPosition(), engine::Vector3(0, -20, 0));
    auto* spring = target->GetComponent<toolkit::SpringPosition>();
    ASSERT_NE(spring, nullptr);
    EXPECT_EQ(spring->target, engine::Vector3(0, -5, 0));
    EXPECT_EQ(spring->strength, 13.0f);
    // The spring works over frames; twenty are enough for it to arrive.
    w.ui().Frames(20);
    EXPECT_EQ(t.LocalPosition(), engine::Vector3(0, -5, 0));
    // Without widgets there are no bounds to keep inside.
    SceneObject* empty = ToolkitWorld::Under("Empty", &p->Owner(), {50, 0, 0});
    // The object at x 50 is far outside the region, but bounds come from widgets and not from the
    // object's own position, so it stays put.
    EXPECT_FALSE(p->ConstrainTargetToBounds(empty->GetTransform(), true));
    EXPECT_EQ(empty->GetTransform().LocalPosition(), engine::Vector3(50, 0, 0));
}

TEST_F(UIPanelTest, ATextureDrawsItsUVRectAndSlicesByItsBorderInTexels) {
    UIPanel* p = w.Panel("Panel");
    auto* tex = ToolkitWorld::Under("Photo", &p->Owner())->AddComponent<toolkit::UITexture>();
    tex->SetMainTexture(w.texture());
    // The rectangle is an origin and a size: u runs from 0.25 to 0.75 and v from 0.5 to 1.
    tex->SetUVRect({0.25f, 0.5f, 0.5f, 0.5f});
    tex->SetDimensions(8, 6);
    DrawList list = w.Draw();
    ASSERT_EQ(list.Calls().size(), 1u);
    EXPECT_EQ(list.Calls()[0].texture, w.texture());
    // Centred: 28 … 36 × 13 … 19.
    ASSERT_EQ(list.Calls()[0].vertices.size(), 4u);
    // That half of the texture is stretched over the full 8 × 6, so the widget's size doesn't
    // follow from the rectangle.
    ExpectQuad(
        list.Calls()[0], 0,
        {{28, 13, 0.25f, 0.5f}, {28, 19, 0.25f, 1}, {36, 19, 0.75f, 1}, {36, 13, 0.75f, 0.5f}});
    // A border of one texel is a quarter of the 4 × 4 texture and one unit on the screen.
    tex->SetType(UIBasicSprite::Type::Sliced);
    tex->SetBorder({1, 1, 1, 1});
    list = w.Draw();
    ASSERT_EQ(list.Calls().size(), 1u);
    ASSERT_EQ(list.Calls()[0].vertices.size(), 36u);
    // The border is counted from the chosen part of the texture and not from the texture's edge: u
    // goes from 0.25 to 0.25 + 0.25 = 0.5, and v from 0.5 to 0.75.
    ExpectQuad(list.Calls()[0], 0,
               {{28, 13, 0.25f, 0.5f},
                {28, 14, 0.25f, 0.75f},
                {29, 14, 0.5f, 0.75f},
                {29, 13, 0.5f, 0.5f}});
    // Without a texture nothing is drawn.
    tex->SetMainTexture(nullptr);
    EXPECT_TRUE(w.Draw().Empty());
}

TEST_F(UIPanelTest, APostFillHookChangesTheFilledGeometryOnlyWhenTheWidgetRefills) {
    UIPanel* p = w.Panel("Panel");
    auto* s = w.Sprite("Tinted", &p->Owner(), "plain", 4, 4);
    int calls = 0;
    // The hook gets the vertex and colour lists by reference and may rewrite them before they are
    // drawn. The positions are in the widget's own units, which here equal screen pixels.
    s->onPostFill = [&](toolkit::UIWidget* widget, int offset, std::vector<engine::Vector3>& verts,
                        std::vector<Vector2>&, std::vector<engine::Color>& cols) {
        ++calls;
        EXPECT_EQ(widget, s);
        EXPECT_EQ(offset, 0);
        // The lists hold this widget's four vertices alone, starting at offset 0.
        EXPECT_EQ(verts.size(), 4u);
        for (auto& v : verts) v.x += 2;
        for (auto& c : cols) c = engine::Color(1, 0, 0, 1);
    };
    DrawList list = w.Draw();
    EXPECT_EQ(calls, 1);
    ASSERT_EQ(list.Calls().size(), 1u);
    // 30 … 34 moved 2 right.
    ExpectQuad(list.Calls()[0], 0,
               {{32, 14, 0, 0}, {32, 18, 0, 1}, {36, 18, 1, 1}, {36, 14, 1, 0}});
    EXPECT_EQ(list.Calls()[0].vertices[0].color, engine::Color(1, 0, 0, 1));
    // A draw without a change reuses the edited geometry. If the hook ran again on its own result,
    // the sprite would drift 2 to the right on every draw.
    w.Draw();
    EXPECT_EQ(calls, 1);
    s->SetDimensions(6, 4);
    list = w.Draw();
    EXPECT_EQ(calls, 2);
    // Six wide, the sprite starts at 32 - 3 = 29, and the hook adds 2. The refill begins from
    // fresh geometry, so the earlier shift isn't added on top.
    EXPECT_NEAR(list.Calls()[0].vertices[0].position.x, 31, 1e-3);
}

// A screen size with the root's two fit switches, and the height in toolkit units that should
// result.
struct RootCase {
    int width, height;
    bool fitWidth, fitHeight;
    int activeHeight;
};

TEST(UIRootTest, FitsTheDesignSizeByHeightOrByWidth) {
    // The loading screen's rule: wider than 16:9 fits by height.
    EXPECT_TRUE(toolkit::UIRoot::FitsByHeight(2340, 1080, 1280, 720));
    // The first two arguments are the screen and the last two the design size. 1280 / 1024 = 1.25
    // is narrower than 1280 / 720, about 1.78, so the width is what limits it.
    EXPECT_FALSE(toolkit::UIRoot::FitsByHeight(1280, 1024, 1280, 720));
    // Fitting by height gives the design height, 720. Fitting by width keeps 1280 units across and
    // lets the height follow: 1280 / 1.25 = 1024 on the third screen, and 1280 on the square one.
    // With both switches on, the screen's shape picks the rule, as the last two rows show.
    const RootCase cases[] = {{1280, 720, false, true, 720},
                              {2560, 1440, false, true, 720},
                              {1280, 1024, true, false, 1024},
                              {2340, 1080, true, true, 720},
                              {1024, 1024, true, true, 1280}};
    for (const RootCase& c : cases) {
        // A new world for each row, since the screen size is given when the world is made.
        uitest::UiWorld world(c.width, c.height);
        auto* root = engine::SceneObject::Create("Root")->AddComponent<toolkit::UIRoot>();
        root->fitWidth = c.fitWidth;
        root->fitHeight = c.fitHeight;
        EXPECT_EQ(root->activeHeight(), c.activeHeight) << c.width << "x" << c.height;
        world.Frames();
        // The active height spans two world units, so at 720 one toolkit unit is 2 / 720.
        EXPECT_FLOAT_EQ(root->GetTransform().LocalScale().x, 2.0f / c.activeHeight);
    }
}

// The root scales itself as soon as it is made, so a label measured in the same frame (a
// script laying out a screen before its first frame) gets its size at the screen's scale.
TEST(UIRootTest, ALabelUnderANewRootMeasuresInTheSameFrame) {
    auto font = rastertest::LoadFont(rastertest::kDejaVuSansMono, "mono");
    // The test must stop here without a font, as the label below is given the pointer.
    ASSERT_NE(font, nullptr) << "fonts-dejavu-core is missing (scripts/install-deps.sh)";
    uitest::UiWorld world(1920, 1080);
    auto* root = engine::SceneObject::Create("Root")->AddComponent<toolkit::UIRoot>();
    // Checked before any frame has run: the scale is already in place.
    EXPECT_FLOAT_EQ(root->GetTransform().LocalScale().x, 2.0f / 720);
    engine::SceneObject* o = engine::SceneObject::Create("Label");
    // The label goes under the root before its text is set and measured, so the root's scale
    // already applies to it.
    o->GetTransform().SetParent(&root->GetTransform(), false);
    auto* label = o->AddComponent<toolkit::UILabel>();
    label->SetFont(font.get());
    label->SetFontSize(40);
    label->SetDimensions(300, 100);
    label->SetText("a text that wraps into two lines");
    // Measured before the first frame and again after it; the two may differ by half a unit at
    // most.
    const engine::Vector2 now = label->printedSize();
    world.Frames();
    const engine::Vector2 later = label->printedSize();
    // Without this check two empty measurements would agree as well and the test would prove
    // nothing.
    EXPECT_GT(later.x, 200.0f);
    EXPECT_NEAR(now.x, later.x, 0.5f);
    EXPECT_NEAR(now.y, later.y, 0.5f);
}

}  // namespace

namespace {

using engine::Vector2;
using toolkit::UIBasicSprite;
using toolkit::UIDrawCall;
using toolkit::UIPanel;

TEST(ToolkitTemplateTest, TemplatesCarryPanelsSpritesScrollViewsAndCameras) {
    toolkittest::ToolkitWorld w;
    // Enums are stored as plain numbers, and the checks below tie them to their names: clipping 3
    // is SoftClip, movement 1 is Vertical, sprite type 1 is Sliced, flip 2 is Vertically, pivot 0
    // is TopLeft. Renumbering one of these enums would change what existing templates mean.
    auto tmpl = engine::ObjectTemplate::Parse(R"({"name": "List", "components": [
        {"type": "UIPanel", "fields": {"depth": 4, "clipping": 3, "baseClipRegion": [0, 0, 200, 100],
                                        "clipSoftness": [2, 3], "alpha": 0.5}},
        {"type": "UIScrollView", "fields": {"movement": 1, "dragEffect": 1, "momentumAmount": 20}}],
      "children": [
        {"name": "Cell", "components": [
          {"type": "UISprite", "fields": {"spriteName": "frame", "type": 1, "flip": 2, "width": 40,
                                          "height": 30, "pivot": 0, "depth": 7}},
          {"type": "BoxCollider", "fields": {"size": [40, 30, 0]}},
          {"type": "UIGrid", "fields": {"maxPerLine": 3, "cellWidth": 50, "arrangement": 1}},
          {"type": "UICamera", "fields": {"dragThreshold": 25}}]}]})",
                                              "List.json");
    // Parsing returns a result that may hold an error, so it is checked before the double
    // dereference below reaches the template.
    ASSERT_TRUE(tmpl.IsOk()) << tmpl.Error();
    engine::SceneObject* go = engine::Object::Instantiate(**tmpl);
    ASSERT_NE(go, nullptr);
    auto* p = go->GetComponent<UIPanel>();
    EXPECT_EQ(p->depth(), 4);
    EXPECT_EQ(p->clipping(), UIDrawCall::Clipping::SoftClip);
    EXPECT_EQ(p->baseClipRegion(), engine::Vector4(0, 0, 200, 100));
    EXPECT_EQ(p->clipSoftness(), Vector2(2, 3));
    EXPECT_EQ(p->alpha(), 0.5f);
    auto* sv = go->GetComponent<toolkit::UIScrollView>();
    EXPECT_EQ(sv->movement, toolkit::UIScrollView::Movement::Vertical);
    EXPECT_EQ(sv->momentumAmount, 20);
    // The sprite sits on the child "Cell", so it is looked up through the children of the root
    // object.
    auto* s = go->GetComponentInChildren<toolkit::UISprite>();
    EXPECT_EQ(s->spriteName, "frame");
    EXPECT_EQ(s->type(), UIBasicSprite::Type::Sliced);
    EXPECT_EQ(s->flip(), UIBasicSprite::Flip::Vertically);
    EXPECT_EQ(s->width(), 40);
    EXPECT_EQ(s->pivot(), toolkit::Pivot::TopLeft);
    // The file's pivot goes with the file's position: nothing moves.
    EXPECT_EQ(s->GetTransform().LocalPosition(), engine::Vector3(0, 0, 0));
    EXPECT_EQ(s->depth(), 7);
    EXPECT_EQ(go->GetComponentInChildren<toolkit::UIGrid>()->maxPerLine, 3);
    EXPECT_EQ(go->GetComponentInChildren<toolkit::UICamera>()->dragThreshold, 25);
    // A copy keeps them.
    engine::SceneObject* copy = engine::Object::Instantiate(*go);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->GetComponent<UIPanel>()->baseClipRegion(), engine::Vector4(0, 0, 200, 100));
    EXPECT_EQ(copy->GetComponentInChildren<toolkit::UISprite>()->width(), 40);
    // A copy must take the position as it stands and not apply the pivot to it again. Going from a
    // centred to a top left pivot on 40 × 30 would shift it by (-20, 15), and the copy would land
    // at (-5, 10) instead of (15, -5).
    s->GetTransform().SetLocalPosition({15, -5, 0});
    engine::SceneObject* second = engine::Object::Instantiate(*go);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->GetComponentInChildren<toolkit::UISprite>()->GetTransform().LocalPosition(),
              engine::Vector3(15, -5, 0));
}

// Brings in the bundle helpers, so that the test can write a bundle file and load it back.
class ToolkitTemplateAssetTest : public bundletest::BundleFixture {};

TEST_F(ToolkitTemplateAssetTest, ASpriteNamesItsAtlasAmongTheLoadedBundles) {
    toolkittest::ToolkitWorld w;
    engine::BundleWriter bundle("ui.bundle");
    bundle.Add("sheet", "texture", bundletest::Png(4, 4));
    // The atlas names its texture by the entry added above, and its one sprite covers the whole 4
    // × 4 picture.
    bundle.Add(
        "ui", "atlas",
        std::string_view(R"({"texture":"sheet","sprites":[{"name":"frame","rect":[0,0,4,4]}]})"));
    // The bundle is loaded before the template is parsed and instantiated, because the sprite
    // names its atlas just as "ui" and the name has to be found among the loaded bundles.
    ASSERT_NE(engine::AssetBundle::LoadFromFile(WriteBundle("ui.bundle", bundle).string()),
              nullptr);
    auto tmpl = engine::ObjectTemplate::Parse(R"({"name": "Frame", "components": [
        {"type": "UISprite", "fields": {"atlas": {"$asset": "ui"}, "spriteName": "frame"}}]})",
                                              "Frame.json");
    ASSERT_TRUE(tmpl.IsOk()) << tmpl.Error();
    engine::SceneObject* go = engine::Object::Instantiate(**tmpl);
    ASSERT_NE(go, nullptr);
    auto* s = go->GetComponent<toolkit::UISprite>();
    ASSERT_NE(s->atlas(), nullptr);
    EXPECT_EQ(s->atlas()->Name(), "ui");
    ASSERT_NE(s->GetAtlasSprite(), nullptr);
    // Width 4 is the picture's own, so the whole chain from sprite to atlas to texture has been
    // resolved.
    EXPECT_EQ(s->GetAtlasSprite()->GetTexture()->Width(), 4);
    // A copy keeps the atlas.
    EXPECT_EQ(engine::Object::Instantiate(*go)->GetComponent<toolkit::UISprite>()->atlas(),
              s->atlas());
}

}  // namespace
