// Widgets that build their own geometry or adapt the layout: the cut-corner sprite's vertices
// and texture coordinates, the radar chart's fan (also from too few vertices), the stretch to
// the device's screen (and sizes it cannot fit), and the tilt towards a dragged pointer.

#include <gtest/gtest.h>

#include <cmath>
#include <ostream>
#include <string>
#include <vector>

#include "engine/engine_test_util.h"
#include "engine/material.h"
#include "engine/mesh.h"
#include "engine/mesh_filter.h"
#include "engine/raster_test_util.h"
#include "engine/rect_transform.h"
#include "engine/scene_object.h"
#include "engine/ui/canvas.h"
#include "engine/ui/canvas_renderer.h"
#include "engine/ui/canvas_scaler.h"
#include "engine/ui/event_system.h"
#include "engine/ui/graphic_raycaster.h"
#include "engine/ui/image.h"
#include "engine/ui/text.h"
#include "engine/ui/ui_components.h"
#include "engine/ui/ui_test_world.h"
#include "toolkit/toolkit_test_world.h"
#include "ui/procedural/procedural_components.h"
#include "ui/procedural/radar.h"
#include "ui/procedural/ui_line.h"
#include "ui/procedural/ui_mesh.h"
#include "ui/procedural/ui_piece_sprite.h"
#include "ui/procedural/ui_rotation.h"
#include "ui/procedural/ui_stretch.h"

namespace {

using engine::SceneObject;
using engine::Vector2;
using engine::Vector3;

// --- UIPieceSprite ----------------------------------------------------------------------------

struct PieceCase {
    // Becomes the last part of the test's name, so it may hold only letters and digits.
    const char* name;
    toolkit::UIBasicSprite::Flip flip;
    // Eight expected coordinates, in the same order as the vertices.
    std::vector<Vector2> uvs;
};
// GoogleTest finds this overload by the argument's namespace and prints the name in failures
// instead of the struct's raw bytes.
void PrintTo(const PieceCase& c, std::ostream* os) {
    *os << c.name;
}

class PieceSpriteTest : public ::testing::TestWithParam<PieceCase> {};

// The cuts take 30 off the top left and bottom right of a 100 × 100 sprite. The two quads meet
// along the diagonal from (0, 0) to (100, 100), which is why those two corners appear twice.
// Flipping must leave these positions as they are.
TEST_P(PieceSpriteTest, TwoQuadsCutTwoCornersAndFlipOnlyTheTexture) {
    toolkittest::ToolkitWorld w;
    shell::ProceduralComponents::Register();
    SceneObject* o = toolkittest::ToolkitWorld::Under("Piece", w.root());
    auto* s = o->AddComponent<shell::UIPieceSprite>();
    s->SetAtlas(w.atlas());
    s->SetSpriteName("plain");
    // With this pivot the local coordinates run from 0 to 100, so the expected corners need no
    // offset.
    s->SetPivot(toolkit::Pivot::BottomLeft);
    s->SetDimensions(100, 100);
    s->SetFlip(GetParam().flip);
    // Called directly, so the geometry can be checked without running a frame.
    s->Fill();
    std::vector<Vector2> verts;
    for (const Vector3& v : s->geometry.verts) verts.push_back({v.x, v.y});
    EXPECT_EQ(verts,
              (std::vector<Vector2>{
                  {0, 0}, {0, 70}, {30, 100}, {100, 100}, {100, 100}, {100, 30}, {70, 0}, {0, 0}}));
    // Stops the test here on a wrong count, because the loop indexes eight entries.
    ASSERT_EQ(s->geometry.uvs.size(), 8u);
    for (std::size_t i = 0; i < 8; ++i) {
        EXPECT_NEAR(s->geometry.uvs[i].x, GetParam().uvs[i].x, 1e-5) << i;
        EXPECT_NEAR(s->geometry.uvs[i].y, GetParam().uvs[i].y, 1e-5) << i;
    }
}

// Unflipped, a coordinate is the position divided by 100, so (30, 100) gives (0.3, 1). A
// horizontal flip turns u into 1 - u, giving (0.7, 1); flipping both ways also turns v into 1 - v,
// giving (0.7, 0).
INSTANTIATE_TEST_SUITE_P(
    Table, PieceSpriteTest,
    ::testing::Values(
        PieceCase{"NoFlip",
                  toolkit::UIBasicSprite::Flip::Nothing,
                  {{0, 0}, {0, 0.7f}, {0.3f, 1}, {1, 1}, {1, 1}, {1, 0.3f}, {0.7f, 0}, {0, 0}}},
        PieceCase{"Horizontally",
                  toolkit::UIBasicSprite::Flip::Horizontally,
                  {{1, 0}, {1, 0.7f}, {0.7f, 1}, {0, 1}, {0, 1}, {0, 0.3f}, {0.3f, 0}, {1, 0}}},
        PieceCase{"Both",
                  toolkit::UIBasicSprite::Flip::Both,
                  {{1, 1}, {1, 0.3f}, {0.7f, 0}, {0, 0}, {0, 0}, {0, 0.7f}, {0.3f, 1}, {1, 1}}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(PieceSprite, WithoutAnAtlasEntryItDrawsNothing) {
    toolkittest::ToolkitWorld w;
    auto* s =
        toolkittest::ToolkitWorld::Under("Piece", w.root())->AddComponent<shell::UIPieceSprite>();
    s->SetAtlas(w.atlas());
    s->SetSpriteName("missing");
    s->SetDimensions(100, 100);
    s->Fill();
    // An unknown sprite name must leave the geometry empty, even though the atlas and the size are
    // set.
    EXPECT_TRUE(s->geometry.verts.empty());
}

// --- Radar ------------------------------------------------------------------------------------

TEST(Radar, AFanOfFifteenIndicesScaledByEachPointsValueAndOneFinish) {
    uitest::UiWorld world;
    shell::ProceduralComponents::Register();
    SceneObject* o = SceneObject::Create("Radar");
    o->AddComponent<engine::MeshFilter>();
    auto* r = o->AddComponent<shell::Radar>();
    // Six are needed: the centre at index 0 and one vertex for each of the five named points.
    r->vertices.resize(6);
    r->scale = 2;
    r->yazhi = {0, 1, 0.5f};
    r->mingjie = {1, 0, 1};
    r->shanghai = {0, -1, 0.25f};
    r->shengcun = {-1, 0, 0};
    r->qianzhi = {0.5f, 0.5f, 1};
    int finished = 0;
    r->OnFinish = [&] { ++finished; };
    world.Frames(3);
    // Each triangle joins the centre to two neighbouring points, and the last wraps from 5 back to
    // 1 to close the fan.
    EXPECT_EQ(r->triangles, (std::vector<int>{0, 1, 2, 0, 2, 3, 0, 3, 4, 0, 4, 5, 0, 5, 1}));
    engine::Mesh* m = o->GetComponent<engine::MeshFilter>()->sharedMesh.Get();
    ASSERT_NE(m, nullptr);
    // v × v.z × scale, from the points as set: drawing again does not compound it.
    ASSERT_EQ(m->vertices.size(), 6u);
    // The radar supplies the centre itself; the test sets just the five outer points.
    EXPECT_EQ(m->vertices[0], Vector3(0, 0, 2));
    // For yazhi, z 0.5 times scale 2 is a factor of 1, so the point comes out unchanged.
    EXPECT_EQ(m->vertices[1], Vector3(0, 1, 0.5f));
    EXPECT_EQ(m->vertices[2], Vector3(2, 0, 2));
    // For shanghai, the factor is 0.25 × 2 = 0.5, and it applies to z as well: 0.25 becomes 0.125.
    EXPECT_EQ(m->vertices[3], Vector3(0, -0.5f, 0.125f));
    // A value of 0 gives a factor of 0, which pulls the point to the origin.
    EXPECT_EQ(m->vertices[4], Vector3(0, 0, 0));
    // Three frames ran, but the callback must fire just once.
    EXPECT_EQ(finished, 1);
}

struct ShortRadarCase {
    const char* name;
    // How many vertices the radar is given before its first frame; each case stays below the six
    // it needs.
    std::size_t given;
};
void PrintTo(const ShortRadarCase& c, std::ostream* os) {
    *os << c.name;
}

class ShortRadarTest : public ::testing::TestWithParam<ShortRadarCase> {};

TEST_P(ShortRadarTest, IsGrownToSixVerticesWithAWarningAndDrawsTheWholeFan) {
    uitest::UiWorld world;
    shell::ProceduralComponents::Register();
    SceneObject* o = SceneObject::Create("Radar");
    o->AddComponent<engine::MeshFilter>();
    auto* r = o->AddComponent<shell::Radar>();
    // Short by one, by three or entirely: the five points are fields of their own, so growing the
    // array loses none of them.
    r->vertices.resize(GetParam().given);
    r->qianzhi = {0, 1, 1};
    int finished = 0;
    r->OnFinish = [&] { ++finished; };
    enginetest::LogCapture log;
    world.Frames(2);
    // The whole list is compared, so a second warning in the second frame would fail the test.
    EXPECT_EQ(log.Messages(engine::LogType::Warning),
              std::vector<std::string>{"Radar 'Radar': " + std::to_string(GetParam().given) +
                                       " vertices given, 6 needed; using 6"});
    EXPECT_EQ(r->VERTICES_COUNT, 6);
    EXPECT_EQ(r->triangles.size(), 15u);
    engine::Mesh* m = o->GetComponent<engine::MeshFilter>()->sharedMesh.Get();
    ASSERT_NE(m, nullptr);
    ASSERT_EQ(m->vertices.size(), 6u);
    // The last point is drawn even when no vertex was given. Its z is 1 and the scale is left at
    // its default, so it comes out as set.
    EXPECT_EQ(m->vertices[5], Vector3(0, 1, 1));
    EXPECT_EQ(finished, 1);
    // Points set later are drawn.
    r->qianzhi = {0, 2, 1};
    // A changed point reaches the mesh through SetVertices and the frame after it. The pointer
    // taken earlier stays in use, so the same mesh must be updated and not replaced.
    r->SetVertices();
    world.Frames();
    EXPECT_EQ(m->vertices[5], Vector3(0, 2, 1));
}

INSTANTIATE_TEST_SUITE_P(Table, ShortRadarTest,
                         ::testing::Values(ShortRadarCase{"None", 0}, ShortRadarCase{"Three", 3},
                                           ShortRadarCase{"Five", 5}),
                         [](const auto& info) { return std::string(info.param.name); });

// --- UIStretch --------------------------------------------------------------------------------

struct StretchCase {
    const char* name;
    int width;
    int height;
    // The expected canvas match: 0 follows the width, 1 the height.
    float match;
    // The expected local scale of the camera. One axis at most is stretched, and z stays 1.
    Vector3 scale;
};
void PrintTo(const StretchCase& c, std::ostream* os) {
    *os << c.name;
}

class StretchTest : public ::testing::TestWithParam<StretchCase> {};

// The layout is 1280 × 720, a ratio of about 1.78. A wider screen such as 2340 × 1080, about 2.17,
// matches the height and stretches x; a narrower one such as 1024 × 768, about 1.33, matches the
// width and stretches y.
TEST_P(StretchTest, MatchesTheWiderSideAndStretchesTheCamera) {
    const StretchCase& c = GetParam();
    uitest::UiWorld world(c.width, c.height);
    engine::UIComponents::Register();
    shell::ProceduralComponents::Register();
    SceneObject* o = SceneObject::Create("Stretch", engine::TransformKind::Rect);
    auto* scaler = o->AddComponent<engine::CanvasScaler>();
    // Starts halfway, a value no case expects, so a component that does nothing cannot pass.
    scaler->matchWidthOrHeight = 0.5f;
    SceneObject* cam = SceneObject::Create("GuiCamera");
    cam->GetTransform().SetParent(&o->GetTransform(), false);
    o->AddComponent<shell::UIStretch>();
    world.Frames();
    EXPECT_EQ(scaler->matchWidthOrHeight, c.match);
    Vector3 s = cam->GetTransform().LocalScale();
    // In the narrow case y is 1.25 × 1.0667, about 1.3333. The portrait case expects the same as
    // the wide one because its sides are swapped before the comparison.
    EXPECT_NEAR(s.x, c.scale.x, 1e-5);
    EXPECT_NEAR(s.y, c.scale.y, 1e-5);
    EXPECT_EQ(s.z, 1);
}

INSTANTIATE_TEST_SUITE_P(
    Table, StretchTest,
    ::testing::Values(
        // 720/1080 × 2340/1280.
        StretchCase{"Wide2340x1080", 2340, 1080, 1, {1.21875f, 1, 1}},
        StretchCase{"Portrait1080x2340IsTakenLandscape", 1080, 2340, 1, {1.21875f, 1, 1}},
        StretchCase{"Standard1280x720", 1280, 720, 0, {1, 1, 1}},
        // 1280/1024 × 768/720.
        StretchCase{"Narrow1024x768", 1024, 768, 0, {1, 1280.0f / 1024 * 768 / 720, 1}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Stretch, WithoutAScalerItRetriesEachFrameUntilOneExists) {
    uitest::UiWorld world(2340, 1080);
    engine::UIComponents::Register();
    SceneObject* o = SceneObject::Create("Stretch", engine::TransformKind::Rect);
    auto* st = o->AddComponent<shell::UIStretch>();
    world.Frames(3);
    // The component stays in its error state over several frames instead of giving up after the
    // first.
    EXPECT_TRUE(st->isError);
    auto* scaler = o->AddComponent<engine::CanvasScaler>();
    world.Frames();
    // One frame with a scaler is enough to recover. There is no camera object here, so fitting the
    // canvas does not depend on one.
    EXPECT_FALSE(st->isError);
    EXPECT_EQ(scaler->matchWidthOrHeight, 1);
}

struct BadStretchCase {
    const char* name;
    // All four are set by hand, so the 2340 × 1080 test screen has no part in the first attempt.
    float deviceWidth, deviceHeight, standardWidth, standardHeight;
    // The complete log line, which shows the sizes after any swap to landscape.
    const char* logged;
};
void PrintTo(const BadStretchCase& c, std::ostream* os) {
    *os << c.name;
}

class BadStretchTest : public ::testing::TestWithParam<BadStretchCase> {};

// A size of 0 would divide by zero: a log line, nothing changed, and once the sizes are right
// the next focus fits the screen.
TEST_P(BadStretchTest, LogsAndLeavesTheLayoutUntilTheSizesAreRight) {
    const BadStretchCase& c = GetParam();
    uitest::UiWorld world(2340, 1080);
    engine::UIComponents::Register();
    shell::ProceduralComponents::Register();
    SceneObject* o = SceneObject::Create("Stretch", engine::TransformKind::Rect);
    auto* scaler = o->AddComponent<engine::CanvasScaler>();
    scaler->matchWidthOrHeight = 0.5f;
    SceneObject* cam = SceneObject::Create("GuiCamera");
    cam->GetTransform().SetParent(&o->GetTransform(), false);
    auto* st = o->AddComponent<shell::UIStretch>();
    // Set before the first frame, so the component's first fit already meets the bad sizes.
    st->device_width = c.deviceWidth;
    st->device_height = c.deviceHeight;
    st->standard_width = c.standardWidth;
    st->standard_height = c.standardHeight;
    enginetest::LogCapture log;
    world.Frames(3);
    // Three frames ran but one line is expected: a bad size is not tried again each frame, unlike
    // a missing scaler.
    EXPECT_EQ(log.Errors(), std::vector<std::string>{c.logged});
    // Neither the canvas match nor the camera scale may be touched by the failed attempt, not even
    // partly.
    EXPECT_EQ(scaler->matchWidthOrHeight, 0.5f);
    EXPECT_EQ(cam->GetTransform().LocalScale(), Vector3(1, 1, 1));
    st->device_width = 2340;
    st->device_height = 1080;
    st->standard_width = 1280;
    st->standard_height = 720;
    // Correct sizes alone start nothing; regaining focus asks for a new fit, and the next frame
    // shows it.
    st->OnApplicationFocus(true);
    world.Frames();
    EXPECT_EQ(scaler->matchWidthOrHeight, 1);
    EXPECT_NEAR(cam->GetTransform().LocalScale().x, 1.21875f, 1e-5);
    // The count still includes the first failure, so 1 means that the successful fit logged
    // nothing.
    EXPECT_EQ(log.Errors().size(), 1u);
}

// A zero or negative side is refused on the device and on the layout alike, before any ratio is
// taken from it.
INSTANTIATE_TEST_SUITE_P(
    Table, BadStretchTest,
    ::testing::Values(
        BadStretchCase{"DeviceHeightZero", 800, 0, 1280, 720,
                       "UIStretch 'Stretch': cannot fit a 800 x 0 screen to a 1280 x 720 layout"},
        // Taken landscape first: the 0 becomes the height.
        BadStretchCase{"DeviceWidthZero", 0, 600, 1280, 720,
                       "UIStretch 'Stretch': cannot fit a 600 x 0 screen to a 1280 x 720 layout"},
        BadStretchCase{"StandardWidthZero", 800, 600, 0, 720,
                       "UIStretch 'Stretch': cannot fit a 800 x 600 screen to a 0 x 720 layout"},
        BadStretchCase{"StandardHeightNegative", 800, 600, 1280, -1,
                       "UIStretch 'Stretch': cannot fit a 800 x 600 screen to a 1280 x -1 layout"}),
    [](const auto& info) { return std::string(info.param.name); });

// --- UIRotation -------------------------------------------------------------------------------

TEST(Rotation, ADragTiltsAtMostValueDegreesAndTheReleaseSpringsBack) {
    // A step is 0.05 s, so the frame counts below stand for 0.2 s of tilting and 0.6 s of
    // springing back.
    uitest::UiWorld world(400, 100, 0.05);
    engine::UIComponents::Register();
    shell::ProceduralComponents::Register();
    SceneObject* canvas = SceneObject::Create("Canvas", engine::TransformKind::Rect);
    canvas->AddComponent<engine::Canvas>();
    canvas->AddComponent<engine::GraphicRaycaster>();
    SceneObject::Create("EventSystem")->AddComponent<engine::EventSystem>();
    SceneObject* card = SceneObject::Create("Card", engine::TransformKind::Rect);
    card->GetTransform().SetParent(&canvas->GetTransform(), false);
    // The card is as large as the screen, so the pointer stays on it for the whole drag.
    static_cast<engine::RectTransform&>(card->GetTransform()).SetSizeDelta({400, 100});
    card->AddComponent<engine::Image>();
    auto* rot = card->AddComponent<shell::UIRotation>();
    world.Frames();
    world.Down(300, 50);
    // Moves in steps of 20 from 280 to 100, which with the press at 300 makes 200 in all. The y of
    // 60 stays fixed, 10 away from the press.
    for (float x = 280; x >= 100; x -= 20) world.Move(x, 60);
    world.Frames(4);
    // 200 to the left is a yaw of 50, held at 15; 10 down a pitch of -2.5.
    Vector3 e = card->GetTransform().LocalEulerAngles();
    // At a quarter of a degree per pixel, 200 would give 50, so this checks the limit, while the
    // 2.5 of pitch below stays inside it.
    EXPECT_NEAR(e.y, 15, 1e-3);
    // Angles are reported from 0 to 360, so a pitch of -2.5 reads as 357.5.
    EXPECT_NEAR(e.x, 360 - 2.5f, 1e-3);
    world.Up(100, 60);
    // The release clears the stored press position at once, before any frame of the way back has
    // run.
    EXPECT_EQ(rot->recordPos, Vector2(0, 0));
    // Out-back overshoots past straight before it settles.
    bool overshot = false;
    for (int i = 0; i < 12; ++i) {
        world.Frames();
        float y = card->GetTransform().LocalEulerAngles().y;
        // The yaw returns from +15, so going past straight makes it negative, which reads as just
        // under 360. The bound of 359.9 keeps rounding noise from counting as an overshoot.
        overshot = overshot || (y > 180 && y < 359.9f);
    }
    EXPECT_TRUE(overshot);
    Vector3 back = card->GetTransform().LocalEulerAngles();
    // Brings the angle into -180 to 180 before comparing, since a tiny negative one reads close to
    // 360: 359.9995 becomes -0.0005.
    EXPECT_NEAR(std::fmod(back.y + 180, 360) - 180, 0, 1e-3);
    EXPECT_NEAR(std::fmod(back.x + 180, 360) - 180, 0, 1e-3);
}

// --- UIMesh -----------------------------------------------------------------------------------

TEST(Mesh, TheCanvasRendererGetsTheMeshAndMaterialsAndIsClearedWhileDisabled) {
    uitest::UiWorld world;
    engine::UIComponents::Register();
    shell::ProceduralComponents::Register();
    engine::Mesh mesh("quad");
    mesh.vertices = {{0, 0, 0}, {0, 1, 0}, {1, 1, 0}};
    mesh.triangles = {0, 1, 2};
    engine::Material a("a"), b("b");
    SceneObject* o = SceneObject::Create("Mesh", engine::TransformKind::Rect);
    // Added before UIMesh, which hands its mesh and materials to the renderer on the same object.
    auto* renderer = o->AddComponent<engine::CanvasRenderer>();
    auto* m = o->AddComponent<shell::UIMesh>();
    m->SetMesh(&mesh);
    m->SetMaterials({&a, &b});
    // No frame has run, so the setters must pass their data on at once.
    EXPECT_EQ(renderer->Vertices().size(), 3u);
    EXPECT_EQ(renderer->materialCount(), 2);
    // With several materials set, the single getter answers with the first.
    EXPECT_EQ(m->material(), &a);
    // One material replaces the list.
    m->SetMaterial(&b);
    EXPECT_EQ(renderer->materialCount(), 1);
    EXPECT_EQ(renderer->GetMaterial(0), &b);
    m->SetEnabled(false);
    EXPECT_TRUE(renderer->Vertices().empty());
    // Enabling sends the mesh again without another SetMesh, so the component must have kept it
    // while it was disabled.
    m->SetEnabled(true);
    EXPECT_EQ(renderer->Vertices().size(), 3u);
    m->SetMaterials({});
    EXPECT_EQ(renderer->materialCount(), 0);
    // An empty list is allowed: it leaves the renderer without materials, and the getter gives
    // null instead of reading a first entry.
    EXPECT_EQ(m->material(), nullptr);
}

// --- UILine -----------------------------------------------------------------------------------

struct LineCase {
    const char* name;
    std::string text;
    // The requested height of the underline, or kDeriveY to have it worked out from the font size.
    float y;
    bool bold;
    std::string underline;
    // The expected local y of the underline, relative to the text it belongs to.
    float placedY;
    float scaleY;
};
void PrintTo(const LineCase& c, std::ostream* os) {
    *os << c.name;
}

class UnderlineTest : public ::testing::TestWithParam<LineCase> {};

// In a monospace font "_" is as wide as any other character.
TEST_P(UnderlineTest, CopiesTheTextAsUnderscoresAsWideAsIt) {
    const LineCase& c = GetParam();
    // Created before the world, so the font is destroyed after it; the text component is given
    // just a raw pointer.
    auto mono = rastertest::LoadFont(rastertest::kDejaVuSansMono, "mono");
    ASSERT_NE(mono, nullptr) << "fonts-dejavu-core is missing (scripts/install-deps.sh)";
    uitest::UiWorld world(200, 100);
    engine::UIComponents::Register();
    shell::ProceduralComponents::Register();
    SceneObject* canvas = SceneObject::Create("Canvas", engine::TransformKind::Rect);
    canvas->AddComponent<engine::Canvas>();
    SceneObject* label = SceneObject::Create("Name", engine::TransformKind::Rect);
    label->GetTransform().SetParent(&canvas->GetTransform(), false);
    auto* text = label->AddComponent<engine::Text>();
    text->SetFont(mono.get());
    text->SetFontSize(20);
    text->SetText(c.text);
    // The component sits on the canvas and refers to its text by object name, so textName must
    // match the label's name.
    auto* line = canvas->AddComponent<shell::UILine>();
    line->textName = "Name";
    line->y = c.y;
    line->bold = c.bold;
    world.Frames();
    // The underline is made as a child of the label, so it moves with the text.
    engine::Transform* under = label->GetTransform().Find("Underline");
    ASSERT_NE(under, nullptr);
    // The copy keeps the source's font, so the underscores measure in it.
    EXPECT_EQ(under->Owner().GetComponent<engine::Text>()->font(), mono.get());
    // One underscore per character is right only because the font is monospace: "abcd" gives four.
    EXPECT_EQ(under->Owner().GetComponent<engine::Text>()->text(), c.underline);
    // With a font size of 20 the derived height is 0.9 × 20 = 18, while a given y such as -4 is
    // used as it is.
    EXPECT_EQ(under->LocalPosition().y, c.placedY);
    // Bold doubles the vertical scale and leaves the number of underscores alone, so the line gets
    // thicker but not longer.
    EXPECT_EQ(under->LocalScale().y, c.scaleY);
    // The source keeps its own text.
    EXPECT_EQ(text->text(), c.text);
}

INSTANTIATE_TEST_SUITE_P(Table, UnderlineTest,
                         ::testing::Values(
                             // Placed at nine tenths of the font size unless y is given.
                             LineCase{"FourCharactersFourUnderscores", "abcd",
                                      shell::UILine::kDeriveY, false, "____", 18, 1},
                             LineCase{"OneCharacterStaysOne", "a", shell::UILine::kDeriveY, false,
                                      "_", 18, 1},
                             LineCase{"BoldIsTwiceAsHighAtItsY", "abc", -4, true, "___", -4, 2}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
