// Canvas UI as the rasterizer receives it: the draw calls of images (simple, sliced, tiled,
// filled) on a 4 × 4 texture, in screen pixels, canvases in sorting order, rectangle masks as
// clip regions, the scaler's factors, texts through a layout engine with a mesh effect on
// their six-vertices-per-character stream, the rect-transform conversions through a camera,
// and hit areas narrowed by a polygon.

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "engine/draw_list.h"
#include "engine/engine_test_util.h"
#include "engine/object_template.h"
#include "engine/raster_test_util.h"
#include "engine/rect_transform.h"
#include "engine/scene_object.h"
#include "engine/sprite.h"
#include "engine/texture2d.h"
#include "engine/ui/canvas.h"
#include "engine/ui/canvas_renderer.h"
#include "engine/ui/canvas_scaler.h"
#include "engine/ui/event_system.h"
#include "engine/ui/graphic_raycaster.h"
#include "engine/ui/image.h"
#include "engine/ui/polygon_collider_2d.h"
#include "engine/ui/rect_mask_2d.h"
#include "engine/ui/rect_transform_utility.h"
#include "engine/ui/scroll_rect.h"
#include "engine/ui/text.h"
#include "engine/ui/ui_components.h"
#include "engine/ui/ui_test_world.h"

namespace {

using engine::DrawCall;
using engine::DrawList;
using engine::Image;
using engine::RectTransform;
using engine::SceneObject;
using engine::Vector2;
using engine::Vector3;

// An unchecked cast: the object must have been created with TransformKind::Rect, or the result is
// undefined.
RectTransform& RT(SceneObject* o) {
    return static_cast<RectTransform&>(o->GetTransform());
}

// The size and position are set after parenting, so they count in the parent's units, measured
// from the anchors.
SceneObject* Child(const char* name, SceneObject* parent, Vector2 size, Vector2 at = {}) {
    SceneObject* o = SceneObject::Create(name, engine::TransformKind::Rect);
    o->GetTransform().SetParent(&parent->GetTransform(), false);
    RT(o).SetSizeDelta(size);
    RT(o).SetAnchoredPosition(at);
    return o;
}

// The world is a member, so it exists before the constructor body creates any object in it. The
// fixture owns the texture and sprites, while root and canvas are borrowed pointers into the
// world.
class CanvasTest : public ::testing::Test {
  protected:
    CanvasTest() {
        engine::UIComponents::Register();
        texture = std::make_unique<engine::Texture2D>("atlas", 4, 4);
        // The whole 4 × 4 texture, one pixel of border all round.
        sprite =
            std::make_unique<engine::Sprite>("frame", engine::Rect{0, 0, 4, 4}, Vector2{0.5f, 0.5f},
                                             engine::SpriteBorder{1, 1, 1, 1}, 100.0f);
        sprite->SetTexture(texture.get());
        // The same texture without a border, for the images that are tiled, filled or simple.
        plain = std::make_unique<engine::Sprite>("plain", engine::Rect{0, 0, 4, 4});
        plain->SetTexture(texture.get());
        root = SceneObject::Create("Canvas", engine::TransformKind::Rect);
        canvas = root->AddComponent<engine::Canvas>();
        root->AddComponent<engine::GraphicRaycaster>();
    }

    // Without a parent the image goes directly under the fixture's canvas. The sprite may be null,
    // which gives a plain rectangle in the image's colour.
    Image* MakeImage(Vector2 size, Image::Type type, engine::Sprite* s,
                     SceneObject* parent = nullptr) {
        SceneObject* o = Child("Image", parent ? parent : root, size);
        auto* img = o->AddComponent<Image>();
        img->SetSprite(s);
        img->SetType(type);
        return img;
    }

    // The frames run first so that layout, scaling and sorting are up to date when the calls are
    // collected. The list is new each time, so nothing from an earlier draw remains. The screen is
    // 64 × 32 pixels with its centre at (32, 16).
    DrawList Draw() {
        world.Frames();
        DrawList out;
        world.runtime().Drawing().Collect(out, {64, 32});
        return out;
    }

    uitest::UiWorld world;
    std::unique_ptr<engine::Texture2D> texture;
    std::unique_ptr<engine::Sprite> sprite, plain;
    SceneObject* root = nullptr;
    engine::Canvas* canvas = nullptr;
};

// x and y are screen pixels; u and v are shares of the texture from 0 to 1, with v growing
// upwards.
struct Corner {
    float x, y, u, v;
};
std::ostream& operator<<(std::ostream& os, const Corner& c) {
    return os << "(" << c.x << "," << c.y << " uv " << c.u << "," << c.v << ")";
}
// Quad n occupies vertices 4n to 4n + 3, in the order bottom-left, top-left, top-right,
// bottom-right. A failed size check leaves only this helper, not the test that called it.
void ExpectQuad(const DrawCall& call, std::size_t quad, const Corner (&want)[4]) {
    ASSERT_GE(call.vertices.size(), 4 * quad + 4);
    for (std::size_t k = 0; k < 4; ++k) {
        const engine::DrawVertex& v = call.vertices[4 * quad + k];
        EXPECT_NEAR(v.position.x, want[k].x, 1e-4)
            << "quad " << quad << " corner " << k << " " << want[k];
        EXPECT_NEAR(v.position.y, want[k].y, 1e-4)
            << "quad " << quad << " corner " << k << " " << want[k];
        EXPECT_NEAR(v.uv.x, want[k].u, 1e-4)
            << "quad " << quad << " corner " << k << " " << want[k];
        EXPECT_NEAR(v.uv.y, want[k].v, 1e-4)
            << "quad " << quad << " corner " << k << " " << want[k];
    }
}

TEST_F(CanvasTest, ASlicedImageKeepsItsBordersAndStretchesTheMiddle) {
    // The sprite's border is one pixel of a 4 × 4 texture, so the cuts lie at 0.25 and 0.75 in the
    // texture and one pixel inside the edges on the screen.
    MakeImage({12, 8}, Image::Type::Sliced, sprite.get());
    DrawList list = Draw();
    ASSERT_EQ(list.Calls().size(), 1u);
    const DrawCall& call = list.Calls()[0];
    EXPECT_EQ(call.texture, texture.get());
    // Centred on the 64 × 32 screen: x 26 … 38, y 12 … 20; nine quads of two triangles.
    ASSERT_EQ(call.vertices.size(), 36u);
    EXPECT_EQ(call.indices.size(), 54u);
    // Column by column from the left, rows from the bottom: the middle is quad 4.
    ExpectQuad(call, 0,
               {{26, 12, 0, 0}, {26, 13, 0, 0.25f}, {27, 13, 0.25f, 0.25f}, {27, 12, 0.25f, 0}});
    // A quad's index is column × 3 + row, both counted from zero. Only this one stretches both
    // ways: two texture pixels cover ten across and six up.
    ExpectQuad(call, 4,
               {{27, 13, 0.25f, 0.25f},
                {27, 19, 0.25f, 0.75f},
                {37, 19, 0.75f, 0.75f},
                {37, 13, 0.75f, 0.25f}});
    // Column 2, row 2 is the top-right corner, still one pixel square.
    ExpectQuad(call, 8,
               {{37, 19, 0.75f, 0.75f}, {37, 20, 0.75f, 1}, {38, 20, 1, 1}, {38, 19, 1, 0.75f}});
}

TEST_F(CanvasTest, SetNativeSizeTakesTheSpritesPixelsAtItsDensityAndUnstretchesTheRect) {
    const struct {
        float spritePixelsPerUnit;
        float canvasPixelsPerUnit;
        Vector2 size;
    } cases[] = {
        // One sprite pixel a unit when the densities match; a denser sprite is smaller.
        {100, 100, {6, 2}},
        {200, 100, {3, 1}},
        {100, 200, {12, 4}},
    };
    // The native size is the sprite's pixels × the canvas density / the sprite density: 6 × 100 /
    // 200 = 3 wide and 2 × 100 / 200 = 1 high.
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.spritePixelsPerUnit << "/" << c.canvasPixelsPerUnit);
        engine::Sprite wide("wide", engine::Rect{0, 0, 6, 2}, Vector2{0.5f, 0.5f}, {},
                            c.spritePixelsPerUnit);
        wide.SetTexture(texture.get());
        canvas->referencePixelsPerUnit = c.canvasPixelsPerUnit;
        Image* img = MakeImage({20, 20}, Image::Type::Simple, &wide);
        // Stretched anchors would add part of the parent to the size delta, so SetNativeSize has
        // to move the upper anchor onto the lower one.
        RT(&img->Owner()).SetAnchorMin({0.25f, 0.5f});
        RT(&img->Owner()).SetAnchorMax({0.75f, 1});
        img->SetNativeSize();
        EXPECT_EQ(RT(&img->Owner()).AnchorMax(), Vector2(0.25f, 0.5f));
        EXPECT_EQ(RT(&img->Owner()).SizeDelta(), c.size);
        // The image points to a sprite local to this loop pass, so it is destroyed, and a frame
        // run, before that sprite goes out of scope.
        engine::Object::Destroy(&img->Owner());
        world.Frames();
    }
    // Without a sprite the rectangle stays as it is.
    Image* bare = MakeImage({20, 10}, Image::Type::Simple, nullptr);
    bare->SetNativeSize();
    EXPECT_EQ(RT(&bare->Owner()).SizeDelta(), Vector2(20, 10));
}

TEST_F(CanvasTest, ATiledImageRepeatsTheSpriteAndCutsTheLastTile) {
    MakeImage({10, 4}, Image::Type::Tiled, plain.get());
    DrawList list = Draw();
    ASSERT_EQ(list.Calls().size(), 1u);
    const DrawCall& call = list.Calls()[0];
    // Three tiles of four vertices: two whole ones 4 wide and a last one 2 wide. The height of 4
    // takes exactly one row.
    ASSERT_EQ(call.vertices.size(), 12u);
    ExpectQuad(call, 0, {{27, 14, 0, 0}, {27, 18, 0, 1}, {31, 18, 1, 1}, {31, 14, 1, 0}});
    ExpectQuad(call, 1, {{31, 14, 0, 0}, {31, 18, 0, 1}, {35, 18, 1, 1}, {35, 14, 1, 0}});
    // Only two of the tile's four pixels fit before the edge at 37, so u stops at 0.5; the tile is
    // cut, not squeezed.
    ExpectQuad(call, 2, {{35, 14, 0, 0}, {35, 18, 0, 1}, {37, 18, 0.5f, 1}, {37, 14, 0.5f, 0}});
}

// An empty corner list means that nothing may be drawn. What an origin number stands for depends
// on the fill method.
struct FillCase {
    const char* name;
    engine::FillMethod method;
    int origin;
    float amount;
    bool clockwise;
    std::vector<Corner> corners;  // four per quad
};
void PrintTo(const FillCase& c, std::ostream* os) {
    *os << c.name;
}

class CanvasFillTest : public CanvasTest, public ::testing::WithParamInterface<FillCase> {};

TEST_P(CanvasFillTest, FillsThePartItShould) {
    const FillCase& c = GetParam();
    // 8 × 4 at the centre: x 28 … 36, y 14 … 18.
    Image* img = MakeImage({8, 4}, Image::Type::Filled, plain.get());
    img->fillMethod = c.method;
    img->fillOrigin = c.origin;
    img->fillClockwise = c.clockwise;
    img->SetFillAmount(c.amount);
    DrawList list = Draw();
    if (c.corners.empty()) {
        // Either no call at all or a call without vertices counts as nothing drawn.
        EXPECT_TRUE(list.Empty() || list.Calls()[0].vertices.empty());
        return;
    }
    ASSERT_EQ(list.Calls().size(), 1u);
    const DrawCall& call = list.Calls()[0];
    // The exact count is checked first, as ExpectQuad would accept extra quads after the expected
    // ones.
    ASSERT_EQ(call.vertices.size(), c.corners.size());
    for (std::size_t q = 0; q < c.corners.size() / 4; ++q) {
        // ExpectQuad takes an array of exactly four corners, so they are copied out of the flat
        // list.
        Corner want[4] = {c.corners[4 * q], c.corners[4 * q + 1], c.corners[4 * q + 2],
                          c.corners[4 * q + 3]};
        ExpectQuad(call, q, want);
    }
}

// A filled part is cut out of the texture and not squeezed: a quarter of 8 pixels ends at x = 30
// with u = 0.25. Triangles are stored as quads whose last two corners coincide. For the full
// circle, 0.0625 × 360 is 22.5 degrees, whose tangent 0.4142 is applied to the half width of 4, so
// the cut meets the bottom edge at about x = 30.34.
INSTANTIATE_TEST_SUITE_P(
    Table, CanvasFillTest,
    ::testing::Values(
        FillCase{"HorizontalQuarterFromTheLeft",
                 engine::FillMethod::Horizontal,
                 0,
                 0.25f,
                 true,
                 {{28, 14, 0, 0}, {28, 18, 0, 1}, {30, 18, 0.25f, 1}, {30, 14, 0.25f, 0}}},
        FillCase{"VerticalHalfFromTheTop",
                 engine::FillMethod::Vertical,
                 1,
                 0.5f,
                 true,
                 {{28, 16, 0, 0.5f}, {28, 18, 0, 1}, {36, 18, 1, 1}, {36, 16, 1, 0.5f}}},
        // Half a quarter turn clockwise from straight up: the cut runs to the far corner.
        FillCase{"Radial90HalfIsTheTriangleToTheDiagonal",
                 engine::FillMethod::Radial90,
                 0,
                 0.5f,
                 true,
                 {{28, 14, 0, 0}, {28, 18, 0, 1}, {36, 18, 1, 1}, {36, 18, 1, 1}}},
        // A sixth of the turn (a quarter of the first quarter around the centre, clockwise from
        // straight down): tan(22.5°) of the way up the left edge's lower half.
        FillCase{"Radial360StartsAtTheBottomClockwise",
                 engine::FillMethod::Radial360,
                 0,
                 0.0625f,
                 true,
                 {{32, 16, 0.5f, 0.5f},
                  {32, 14, 0.5f, 0},
                  {32 - 4 * 0.41421356f, 14, 0.5f - 0.5f * 0.41421356f, 0},
                  {32 - 4 * 0.41421356f, 14, 0.5f - 0.5f * 0.41421356f, 0}}},
        FillCase{"NothingFilledDrawsNothing", engine::FillMethod::Radial180, 0, 0, true, {}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(CanvasTest, CanvasesDrawInSortingOrderAndMasksClipWithSoftEdges) {
    MakeImage({4, 4}, Image::Type::Simple, nullptr)->SetColor({1, 0, 0, 1});
    SceneObject* below = SceneObject::Create("Below", engine::TransformKind::Rect);
    // The canvas made later gets the lower order, so a list in order of creation would fail.
    below->AddComponent<engine::Canvas>()->sortingOrder = -1;
    SceneObject* mask = Child("Mask", below, {10, 6});
    mask->AddComponent<engine::RectMask2D>()->softness = {2, 1};
    // The image is larger than the mask on all sides. Its vertices aren't trimmed here; the clip
    // region travels with the draw call.
    MakeImage({20, 20}, Image::Type::Simple, nullptr, mask)->SetColor({0, 0, 1, 1});
    DrawList list = Draw();
    ASSERT_EQ(list.Calls().size(), 2u);
    // The lower sorting order first: blue, clipped to the mask (27 … 37 × 13 … 19).
    const DrawCall& first = list.Calls()[0];
    EXPECT_EQ(first.vertices[0].color, engine::Color(0, 0, 1, 1));
    EXPECT_TRUE(first.clip.enabled);
    EXPECT_EQ(first.clip.rect, engine::Rect(27, 13, 10, 6));
    EXPECT_EQ(first.clip.softness, Vector2(2, 1));
    // The red image lies on the other canvas, so the mask must not carry over to its call.
    EXPECT_EQ(list.Calls()[1].vertices[0].color, engine::Color(1, 0, 0, 1));
    EXPECT_FALSE(list.Calls()[1].clip.enabled);
    // Render orders count from zero after sorting, so the fixture's canvas is second with 1.
    EXPECT_EQ(canvas->renderOrder(), 1);
}

TEST_F(CanvasTest, ScalerFactorsAndTheCanvasRectangle) {
    auto* scaler = root->AddComponent<engine::CanvasScaler>();
    scaler->uiScaleMode = engine::ScaleMode::ScaleWithScreenSize;
    scaler->referenceResolution = {800, 600};
    // The screen is twice the reference in width (1600 / 800) and equal in height (600 / 600), so
    // each mode gives a result that can be told apart.
    const Vector2 screen{1600, 600};
    const struct {
        engine::ScreenMatchMode mode;
        float match;
        float scale;
    } cases[] = {{engine::ScreenMatchMode::MatchWidthOrHeight, 0, 2},
                 {engine::ScreenMatchMode::MatchWidthOrHeight, 1, 1},
                 {engine::ScreenMatchMode::MatchWidthOrHeight, 0.5f, std::sqrt(2.0f)},
                 {engine::ScreenMatchMode::Expand, 0, 1},
                 {engine::ScreenMatchMode::Shrink, 0, 2}};
    // Match 0 takes the width's factor and 1 the height's; 0.5 gives the geometric mean, √(2 × 1),
    // and not 1.5. Expand takes the smaller factor and Shrink the larger.
    for (const auto& c : cases) {
        scaler->screenMatchMode = c.mode;
        scaler->matchWidthOrHeight = c.match;
        EXPECT_NEAR(scaler->ScaleFor(screen), c.scale, 1e-5) << static_cast<int>(c.mode);
    }
    // On the 64 × 32 screen against 32 × 32, matching width: two pixels per unit.
    scaler->referenceResolution = {32, 32};
    scaler->screenMatchMode = engine::ScreenMatchMode::MatchWidthOrHeight;
    scaler->matchWidthOrHeight = 0;
    // The factor reaches the canvas only when frames run, so both are read afterwards.
    world.Frames();
    EXPECT_EQ(canvas->scaleFactor(), 2.0f);
    // The canvas is measured in its own units: 64 / 2 by 32 / 2.
    EXPECT_EQ(RT(root).GetRect().Size(), Vector2(32, 16));
    MakeImage({4, 4}, Image::Type::Simple, nullptr);
    DrawList list = Draw();
    ASSERT_EQ(list.Calls().size(), 1u);
    // Four units become eight pixels around (32, 16): x from 28 to 36 and y from 12 to 20.
    EXPECT_EQ(list.Calls()[0].vertices[0].position, Vector2(28, 12));
    EXPECT_EQ(list.Calls()[0].vertices[2].position, Vector2(36, 20));
}

// Moves every character k of a line k × spacing to the right, the way a letter-spacing
// effect reads the stream.
class Spacing : public engine::BaseMeshEffect {
  public:
    float spacing = 4;
    // Reads the mesh as triangles, six vertices a character, and writes back into the indexed
    // mesh, which has four. Slots 3 and 5 repeat corners already written and are skipped. Each
    // write starts from the copied stream, so no vertex is moved twice.
    void ModifyMesh(engine::VertexHelper& vh) override {
        std::vector<engine::UIVertex> stream;
        vh.GetUIVertexStream(stream);
        for (std::size_t j = 0; j < stream.size(); ++j) {
            std::size_t k = j / 6, slot = j % 6;
            engine::UIVertex v = stream[j];
            // k counts code points with the tags included. In the text used below, 'c' is number
            // 17, and 17 % 3 = 2 is also its place among the visible letters.
            v.position.x += spacing * static_cast<float>(k % 3);
            // Stream slots 0, 1, 2 and 4 are mesh vertices 0, 1, 2 and 3 of the character.
            if (slot < 3) vh.SetUIVertex(v, static_cast<int>(4 * k + slot));
            if (slot == 4) vh.SetUIVertex(v, static_cast<int>(4 * k + 3));
        }
    }
};

TEST_F(CanvasTest, TextGoesThroughTheLayoutAndItsMeshEffects) {
    SceneObject* o = Child("Text", root, {200, 40});
    auto* text = o->AddComponent<engine::Text>();
    text->SetFontSize(20);
    text->SetText("ab<color=#ff0000>c</color>");
    // The world's package carries no font: nothing to draw, nothing to measure.
    EXPECT_TRUE(Draw().Empty());
    EXPECT_EQ(text->preferredWidth(), 0.0f);

    auto mono = rastertest::LoadFont(rastertest::kDejaVuSansMono, "mono");
    ASSERT_NE(mono, nullptr) << "fonts-dejavu-core is missing (scripts/install-deps.sh)";
    text->SetFont(mono.get());
    world.Frames();
    engine::CanvasRenderer* r = o->GetComponent<engine::CanvasRenderer>();
    // Four vertices for each of the 26 code points, tags included; the atlas is the texture.
    ASSERT_EQ(r->Vertices().size(), 104u);
    EXPECT_EQ(r->GetTexture(), mono->AtlasTexture());
    EXPECT_EQ(text->mainTexture(), mono->AtlasTexture());
    const float advance = mono->Glyph(U'a', 20)->advance;
    // The font is monospaced, so three visible letters take three equal advances; the tags add no
    // width.
    EXPECT_FLOAT_EQ(text->preferredWidth(), 3 * advance);
    EXPECT_FLOAT_EQ(text->preferredHeight(), mono->Metrics(20).lineHeight);
    // 'c' (code point 17) is red, 'a' the text's white; the tags' vertices are empty.
    EXPECT_EQ(r->Vertices()[68].color, engine::Color(1, 0, 0, 1));
    EXPECT_EQ(r->Vertices()[0].color, engine::Color(1, 1, 1, 1));
    // Vertices 8 and 10 are opposite corners of the '<' that opens the tag. Being equal, they
    // leave a quad without area that draws nothing.
    EXPECT_EQ(r->Vertices()[8].position, r->Vertices()[10].position);
    // A copy and not a reference, because the renderer's vertices are replaced once the effect is
    // added.
    const std::vector<engine::UIVertex> before = r->Vertices();

    o->AddComponent<Spacing>();
    world.Frames();
    // Character k moves 4 × (k % 3) to the right, all four corners: 'b' (k = 1) by 4, 'c'
    // (k = 17) by 8, 'a' not at all.
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(r->Vertices()[i].position.x, before[i].position.x) << i;
        EXPECT_EQ(r->Vertices()[4 + i].position.x, before[4 + i].position.x + 4) << i;
        EXPECT_EQ(r->Vertices()[68 + i].position.x, before[68 + i].position.x + 8) << i;
    }
    // The font is local to the test and is gone before the fixture's world, so the text lets go of
    // it and the frames put that into effect.
    text->SetFont(nullptr);
    world.Frames();
}

TEST_F(CanvasTest, ATextBuiltBeforeTheAtlasGrewIsBuiltAgainInTheSameFrame) {
    auto mono = rastertest::LoadFont(rastertest::kDejaVuSansMono, "mono");
    ASSERT_NE(mono, nullptr) << "fonts-dejavu-core is missing (scripts/install-deps.sh)";
    // The small text comes first under the canvas, so it is built before the big one makes the
    // atlas grow, and its call is the first in the list.
    auto* small = Child("Small", root, {60, 30})->AddComponent<engine::Text>();
    auto* big = Child("Big", root, {4000, 200})->AddComponent<engine::Text>();
    for (engine::Text* t : {small, big}) {
        t->SetFont(mono.get());
        t->horizontalOverflow = engine::HorizontalWrapMode::Overflow;
    }
    big->SetFontSize(120);
    // Both texts are first settled with nothing to show, so only the changes below are pending
    // when the picture is collected.
    world.Frames();
    // Both change, and the picture is drawn before the next frame; the big one's 40 glyphs of
    // 120 pixels do not fit the first 256 x 256 atlas.
    small->SetText("b");
    big->SetText("ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789#%&@");
    const std::uint64_t before = mono->AtlasGeneration();
    DrawList list;
    // Collects directly instead of through Draw, which would run frames first and rebuild the
    // texts before the case under test arises.
    world.runtime().Drawing().Collect(list, {64, 32});
    // Proves that the atlas did change; otherwise the comparison below would pass without testing
    // anything.
    ASSERT_NE(mono->AtlasGeneration(), before);
    // Laid out after the growth, this gives the texture coordinates of the current atlas.
    // Coordinates left from the old one would differ.
    const engine::TextLayout fresh =
        engine::TextGenerator::Layout("b", small->GenerationSettings());
    ASSERT_EQ(fresh.quads.size(), 1u);
    ASSERT_FALSE(list.Calls().empty());
    // Top-left corner of the 'b'.
    EXPECT_FLOAT_EQ(list.Calls()[0].vertices[0].uv.x, fresh.quads[0].uv.XMin());
    EXPECT_FLOAT_EQ(list.Calls()[0].vertices[0].uv.y, fresh.quads[0].uv.YMax());
    small->SetFont(nullptr);
    big->SetFont(nullptr);
    world.Frames();
}

TEST_F(CanvasTest, AMegabyteOfTextShowsItsFirstCharactersWithOneWarning) {
    auto mono = rastertest::LoadFont(rastertest::kDejaVuSansMono, "mono");
    ASSERT_NE(mono, nullptr) << "fonts-dejavu-core is missing (scripts/install-deps.sh)";
    auto* text = Child("Long", root, {200, 40})->AddComponent<engine::Text>();
    text->SetFont(mono.get());
    std::string huge(1 << 20, 'x');
    for (std::size_t i = 7; i < huge.size(); i += 8) huge[i] = ' ';
    // Capturing starts before the text is set, so a warning given at once is caught too.
    enginetest::LogCapture log;
    text->SetText(huge);
    world.Frames();
    // Measuring and the second round of frames give the text further chances to repeat its
    // warning.
    EXPECT_GT(text->preferredWidth(), 0.0f);
    world.Frames();
    // Four vertices for each character shown, the cut included.
    EXPECT_EQ(text->GetComponent<engine::CanvasRenderer>()->Vertices().size(),
              4u * engine::TextLayout::kMaxCharacters);
    // One line, however often the text is laid out.
    std::vector<std::string> warnings;
    // Only this wording is counted, so other warnings don't disturb the check.
    for (const std::string& line : log.Messages(engine::LogType::Warning))
        if (line.find("shown only up to") != std::string::npos) warnings.push_back(line);
    ASSERT_EQ(warnings.size(), 1u);
    // The message has to name the object, so that the text can be found in a large scene.
    EXPECT_NE(warnings[0].find("Long': its text of 1048576 bytes is shown only up to its first "
                               "65536 characters"),
              std::string::npos)
        << warnings[0];
    text->SetFont(nullptr);
    world.Frames();
}

// An orthographic camera: ten pixels per world unit, world (0, 0) at the screen's centre.
class TestCamera : public engine::Behaviour, public engine::EventCamera {
  public:
    // The rays all run along +z from the plane z = -10. Pixel (42, 16) gives a ray through world x
    // = 1.
    engine::Ray ScreenPointToRay(Vector2 s) const override {
        return {{(s.x - 32) / 10, (s.y - 16) / 10, -10}, {0, 0, 1}};
    }
    // The z returned is the depth in front of the camera at z = -10, so a point at z = 5 has depth
    // 15.
    Vector3 WorldToScreenPoint(const Vector3& w) const override {
        return {w.x * 10 + 32, w.y * 10 + 16, w.z + 10};
    }
    // The exact inverse of WorldToScreenPoint: s.z is a depth and becomes world z by subtracting
    // 10.
    Vector3 ScreenToWorldPoint(const Vector3& s) const override {
        return {(s.x - 32) / 10, (s.y - 16) / 10, s.z - 10};
    }
};

TEST_F(CanvasTest, ScreenPointsMapIntoRectanglesThroughACamera) {
    auto* cam = SceneObject::Create("Camera")->AddComponent<TestCamera>();
    SceneObject* o = SceneObject::Create("Card", engine::TransformKind::Rect);
    RT(o).SetSizeDelta({2, 2});
    o->GetTransform().SetPosition({1, 0, 5});
    Vector2 local;
    // The pixel maps to world (1.5, 0.5), and the card's centre is at (1, 0), which leaves (0.5,
    // 0.5) in its own units.
    ASSERT_TRUE(engine::RectTransformUtility::ScreenPointToLocalPointInRectangle(RT(o), {47, 21},
                                                                                 cam, local));
    EXPECT_NEAR(local.x, 0.5f, 1e-5);
    EXPECT_NEAR(local.y, 0.5f, 1e-5);
    Vector3 worldPoint;
    ASSERT_TRUE(engine::RectTransformUtility::ScreenPointToWorldPointInRectangle(RT(o), {47, 21},
                                                                                 cam, worldPoint));
    // The ray is cut with the card's plane, so the point lies at the card's z and not at the
    // camera's.
    EXPECT_NEAR(worldPoint.z, 5, 1e-5);
    // The card covers x 0 to 2 and y -1 to 1. Pixel (51, 25) is world (1.9, 0.9), just inside, and
    // (53, 16) is (2.1, 0), just outside.
    EXPECT_TRUE(engine::RectTransformUtility::RectangleContainsScreenPoint(RT(o), {51, 25}, cam));
    EXPECT_FALSE(engine::RectTransformUtility::RectangleContainsScreenPoint(RT(o), {53, 16}, cam));
    // Without a camera the screen point is the world point.
    EXPECT_FALSE(
        engine::RectTransformUtility::RectangleContainsScreenPoint(RT(o), {47, 21}, nullptr));

    // A canvas in camera mode lands where an overlay would.
    canvas->renderMode = engine::RenderMode::ScreenSpaceCamera;
    canvas->worldCamera = engine::Handle<engine::Behaviour>(cam);
    MakeImage({4, 4}, Image::Type::Simple, nullptr);
    DrawList list = Draw();
    ASSERT_EQ(list.Calls().size(), 1u);
    // The 4 × 4 image still starts at (32 - 2, 16 - 2) in screen pixels, although the canvas now
    // stands in the world in front of the camera.
    EXPECT_NEAR(list.Calls()[0].vertices[0].position.x, 30, 1e-4);
    EXPECT_NEAR(list.Calls()[0].vertices[0].position.y, 14, 1e-4);
    // World z = 90 is a depth of 100 for a camera at -10.
    EXPECT_NEAR(root->GetTransform().Position().z, 90, 1e-4);
}

// An image that takes the pointer only inside the polygon on its object.
class PolygonImage : public Image {
  public:
    // Without a collider the image takes no pointer at all. The point is passed on in screen
    // pixels and the camera is ignored, which suits the overlay canvas used here.
    bool IsRaycastLocationValid(Vector2 screenPoint, engine::EventCamera*) const override {
        auto* p = GetComponent<engine::PolygonCollider2D>();
        return p && p->OverlapPoint(screenPoint);
    }
};

TEST_F(CanvasTest, APolygonNarrowsAnImagesHitArea) {
    SceneObject* o = Child("Button", root, {20, 20});
    o->AddComponent<PolygonImage>();
    // A triangle over the lower-left half of the 20 × 20 square around the screen's centre.
    o->AddComponent<engine::PolygonCollider2D>()->points = {{-10, -10}, {10, -10}, {-10, 10}};
    auto* system = SceneObject::Create("EventSystem")->AddComponent<engine::EventSystem>();
    world.Frames();
    // The first result must be the button itself; a hit on something else first counts as a miss.
    auto hit = [&](float x, float y) {
        engine::PointerEventData d;
        d.position = {x, y};
        std::vector<engine::RaycastResult> hits;
        system->RaycastAll(d, hits);
        return !hits.empty() && hits[0].GameObject() == o;
    };
    // Relative to the centre this is (-6, -6), inside the triangle. The third point is (8, 6),
    // whose sum of 14 lies beyond the long edge.
    EXPECT_TRUE(hit(26, 10));
    EXPECT_TRUE(hit(32, 16));   // on the long edge
    EXPECT_FALSE(hit(40, 22));  // in the square, past the edge
    EXPECT_FALSE(hit(50, 16));  // outside the square
}

}  // namespace

namespace {

using engine::Image;
using engine::SceneObject;
using engine::Vector2;

TEST(CanvasTemplateTest, TemplatesCarryCanvasesGraphicsAndScrollRects) {
    uitest::UiWorld world;
    engine::UIComponents::Register();
    // Enums are written as their numbers and checked by name below: image type 3 is Filled,
    // movement type 2 is Clamped, alignment 4 is MiddleCenter. The $ref gives the path of an
    // object in the same template.
    auto tmpl = engine::ObjectTemplate::Parse(R"({"name": "Screen", "rect": {"sizeDelta": [64, 32]},
      "components": [
        {"type": "Canvas", "fields": {"sortingOrder": 3, "overrideSorting": true}},
        {"type": "CanvasScaler", "fields": {"uiScaleMode": 1, "referenceResolution": [800, 600],
                                            "matchWidthOrHeight": 1}},
        {"type": "ScrollRect", "fields": {"content": {"$ref": "Screen/Content"}, "horizontal": false,
                                          "movementType": 2, "decelerationRate": 0.5}}],
      "children": [
        {"name": "Content", "id": "content", "rect": {"sizeDelta": [20, 60]}, "components": [
          {"type": "Image", "fields": {"type": 3, "fillMethod": 0, "fillAmount": 0.5, "raycastTarget": false}},
          {"type": "RectMask2D", "fields": {"softness": [4, 2]}},
          {"type": "PolygonCollider2D", "fields": {"points": [[0, 0], [1, 0], [0, 1]]}}]},
        {"name": "Label", "rect": {}, "components": [
          {"type": "Text", "fields": {"text": "hello", "fontSize": 20, "alignment": 4,
                                      "horizontalOverflow": 1, "lineSpacing": 1.5}}]}]})",
                                              "Screen.json");
    ASSERT_TRUE(tmpl.IsOk()) << tmpl.Error();
    // The first star opens the result and the second follows the pointer in it, which is why
    // success is asserted before.
    SceneObject* go = engine::Object::Instantiate(**tmpl);
    ASSERT_NE(go, nullptr);
    EXPECT_EQ(go->GetComponent<engine::Canvas>()->sortingOrder, 3);
    EXPECT_TRUE(go->GetComponent<engine::Canvas>()->overrideSorting);
    EXPECT_EQ(go->GetComponent<engine::CanvasScaler>()->referenceResolution, Vector2(800, 600));
    auto* scroll = go->GetComponent<engine::ScrollRect>();
    // The reference has to lead to the Content object of this instance, looked up here by its
    // path.
    EXPECT_EQ(scroll->content.Get(), &go->GetTransform().Find("Content")->Owner().GetTransform());
    EXPECT_FALSE(scroll->horizontal);
    EXPECT_EQ(scroll->movementType, engine::ScrollRect::MovementType::Clamped);
    // The image sits on a child, so the search goes down from the root of the template.
    auto* img = go->GetComponentInChildren<Image>();
    EXPECT_EQ(img->type(), Image::Type::Filled);
    EXPECT_EQ(img->fillAmount(), 0.5f);
    EXPECT_FALSE(img->raycastTarget);
    EXPECT_EQ(go->GetComponentInChildren<engine::RectMask2D>()->softness, Vector2(4, 2));
    EXPECT_EQ(go->GetComponentInChildren<engine::PolygonCollider2D>()->points.size(), 3u);
    auto* text = go->GetComponentInChildren<engine::Text>();
    EXPECT_EQ(text->text(), "hello");
    EXPECT_EQ(text->fontSize(), 20);
    EXPECT_EQ(text->alignment, engine::TextAnchor::MiddleCenter);
    EXPECT_EQ(text->horizontalOverflow, engine::HorizontalWrapMode::Overflow);
    EXPECT_EQ(text->lineSpacing, 1.5f);
    // A copy keeps the sprite given to the image.
    engine::Texture2D sheet("sheet", 4, 4);
    engine::Sprite frame("frame", engine::Rect{0, 0, 4, 4});
    frame.SetTexture(&sheet);
    // The sprite is given at run time and isn't in the template, so the copy can get it only from
    // the live object.
    img->SetSprite(&frame);
    SceneObject* copy = engine::Object::Instantiate(*go);
    ASSERT_NE(copy, nullptr);
    // The copy points to the same sprite; the sprite itself isn't duplicated.
    EXPECT_EQ(copy->GetComponentInChildren<Image>()->sprite(), &frame);
}

}  // namespace
