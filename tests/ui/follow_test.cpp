// A UI element that follows a 3D object through a game camera, a polygon hit area on a canvas,
// and letter spacing on a canvas text.

#include <gtest/gtest.h>

#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "engine/camera.h"
#include "engine/engine_test_util.h"
#include "engine/raster_test_util.h"
#include "engine/rect_transform.h"
#include "engine/scene_object.h"
#include "engine/ui/canvas.h"
#include "engine/ui/canvas_renderer.h"
#include "engine/ui/event_system.h"
#include "engine/ui/graphic_raycaster.h"
#include "engine/ui/image.h"
#include "engine/ui/polygon_collider_2d.h"
#include "engine/ui/text.h"
#include "engine/ui/ui_components.h"
#include "engine/ui/ui_test_world.h"
#include "toolkit/toolkit_test_world.h"
#include "ui/follow/follow_components.h"
#include "ui/follow/text_spacing.h"
#include "ui/follow/ui_follow_target.h"
#include "ui/follow/ui_polygon.h"
#include "ui/touch/ui_touch.h"

namespace {

using engine::SceneObject;
using engine::Vector3;

// --- UIFollowTarget ---------------------------------------------------------------------------

struct FollowCase {
    // Also becomes the test's name suffix, so it must be unique and made of letters and digits
    // only.
    const char* name;
    Vector3 target;
    bool orthographic;
    bool disableIfInvisible;
    // Expected both for the child's active flag and for isVisible().
    bool childrenShown;
};
// GoogleTest finds this by argument-dependent lookup and prints the case's name in place of the
// struct's raw bytes.
void PrintTo(const FollowCase& c, std::ostream* os) {
    *os << c.name;
}

// Sets up a game camera at the origin looking along +z, a target ten units in front of it, and a
// UI element that follows the target. The element has a child label because visibility shows on
// the children: the element stays active so that its follow component keeps running. Tests move or
// destroy the target, step frames and then read the label and the element's position.
class FollowTest : public ::testing::Test {
  protected:
    FollowTest() {
        shell::FollowComponents::Register();
        SceneObject* cam = SceneObject::Create("GameCamera");
        game = cam->AddComponent<engine::Camera>();
        target = SceneObject::Create("Hero");
        target->GetTransform().SetPosition({0, 0, 10});
        element = toolkittest::ToolkitWorld::Under("Name", w.root());
        label = toolkittest::ToolkitWorld::Under("Label", element);
        follow = element->AddComponent<shell::UIFollowTarget>();
        follow->target = engine::Handle<engine::Transform>(&target->GetTransform());
        follow->gameCamera = engine::Handle<engine::Camera>(game);
        follow->uiCamera = engine::Handle<toolkit::UICamera>(w.camera());
    }
    toolkittest::ToolkitWorld w;
    engine::Camera* game = nullptr;
    SceneObject* target = nullptr;
    SceneObject* element = nullptr;
    SceneObject* label = nullptr;
    shell::UIFollowTarget* follow = nullptr;
};

// Adds the case table to the same scene, which TEST_P needs; the plain TEST_F tests keep using
// FollowTest.
class FollowCaseTest : public FollowTest, public ::testing::WithParamInterface<FollowCase> {};

TEST_P(FollowCaseTest, HidesTheChildrenWhileTheTargetIsOffTheViewport) {
    const FollowCase& c = GetParam();
    game->orthographic = c.orthographic;
    follow->disableIfInvisible = c.disableIfInvisible;
    target->GetTransform().SetPosition(c.target);
    w.ui().Frames(2);
    EXPECT_EQ(label->ActiveSelf(), c.childrenShown);
    EXPECT_EQ(follow->isVisible(), c.childrenShown);
    // The element must not switch itself off, or its component would stop updating and could not
    // bring the children back.
    EXPECT_TRUE(element->ActiveSelf());
}

// At distance 10, a view 60° high and twice as wide reaches about 10 * tan(30°) * 2 = 11.5 units
// to each side, so x = 100 is far outside. A target behind the camera counts as hidden in
// perspective only; the orthographic case at z = -10 stays visible. With disableIfInvisible off,
// the children stay shown and isVisible() stays true even off to the side.
INSTANTIATE_TEST_SUITE_P(
    Table, FollowCaseTest,
    ::testing::Values(FollowCase{"InFront", {0, 0, 10}, false, true, true},
                      FollowCase{"BehindAPerspectiveCamera", {0, 0, -10}, false, true, false},
                      FollowCase{"BehindAnOrthographicCamera", {0, 0, -10}, true, true, true},
                      FollowCase{"OffToTheSide", {100, 0, 10}, false, true, false},
                      FollowCase{"OffToTheSideKeptVisible", {100, 0, 10}, false, false, true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(FollowTest, SitsOverTheTargetOnWholeUnits) {
    // At the viewport's centre: the UI camera's centre, the root's origin.
    w.ui().Frames(2);
    Vector3 p = element->GetTransform().LocalPosition();
    EXPECT_EQ(p, Vector3(0, 0, 0));
    // A quarter of the view to the right at distance 10 (60° high, 2:1 wide view).
    target->GetTransform().SetPosition({2.5f, 0, 10});
    w.ui().Frames();
    p = element->GetTransform().LocalPosition();
    EXPECT_GT(p.x, 0);
    // The position is rounded to whole units, which the exact comparison with floor checks without
    // fixing the pixel value.
    EXPECT_EQ(p.x, std::floor(p.x));
    EXPECT_EQ(p.y, 0);
}

TEST_F(FollowTest, ATargetDestroyedWhileFollowedHidesTheElementAndStops) {
    w.ui().Frames(2);
    // The label has to be showing first, or finding it hidden later would prove nothing.
    ASSERT_TRUE(label->ActiveSelf());
    enginetest::LogCapture log;
    engine::Object::Destroy(target);
    w.ui().Frames(3);
    EXPECT_FALSE(label->ActiveSelf());
    EXPECT_FALSE(follow->Enabled());
    // One warning over three frames: the component disables itself on finding the target gone, so
    // it does not repeat the message every frame.
    EXPECT_EQ(log.Messages(engine::LogType::Warning).size(), 1u);
}

TEST(Follow, WithoutATargetItLogsAndSwitchesItselfOff) {
    toolkittest::ToolkitWorld w;
    // Capturing starts before the component is added, so an error is caught at whichever point of
    // start-up it is logged.
    enginetest::LogCapture log;
    auto* follow =
        toolkittest::ToolkitWorld::Under("Name", w.root())->AddComponent<shell::UIFollowTarget>();
    w.ui().Frames(2);
    EXPECT_FALSE(follow->Enabled());
    // The exact list also proves that the error is logged once, not once per frame.
    EXPECT_EQ(log.Errors(),
              std::vector<std::string>{"Expected to have 'target' set to a valid transform"});
}

// --- UIPolygon --------------------------------------------------------------------------------

TEST(Polygon, TakesThePointerOnlyInsideItsPolygonAndDrawsNothing) {
    uitest::UiWorld world(64, 32);
    engine::UIComponents::Register();
    shell::FollowComponents::Register();
    SceneObject* canvas = SceneObject::Create("Canvas", engine::TransformKind::Rect);
    canvas->AddComponent<engine::Canvas>();
    canvas->AddComponent<engine::GraphicRaycaster>();
    SceneObject::Create("EventSystem")->AddComponent<engine::EventSystem>();
    SceneObject* button = SceneObject::Create("Button", engine::TransformKind::Rect);
    button->GetTransform().SetParent(&canvas->GetTransform(), false);
    // The button covers the whole 64 by 32 screen, so a press that misses can only have been
    // turned away by the polygon.
    static_cast<engine::RectTransform&>(button->GetTransform()).SetSizeDelta({64, 32});
    button->AddComponent<shell::UIPolygon>();
    // A triangle over the lower-left half of the screen, in world units (screen pixels).
    auto* poly = button->AddComponent<engine::PolygonCollider2D>();
    world.Frames();
    // The points are measured from the centre, so screen (10, 4) becomes (-22, -12). The slanted
    // edge is y = -x / 2: at x = -22 it lies at 11, so -12 is inside; (50, 2) becomes (18, -14),
    // below -9, also inside; (60, 28) becomes (28, 12), above -14, so outside.
    poly->points = {{-32, -16}, {32, -16}, {-32, 16}};
    // Noting the x of each click shows which presses got through, and in what order.
    std::vector<int> clicksAt;
    button->AddComponent<shell::UITouch>()->AddListener(
        0,
        [&](int, SceneObject*, engine::Vector2 p) { clicksAt.push_back(static_cast<int>(p.x)); });
    world.Frames();
    for (engine::Vector2 at : {engine::Vector2{10, 4}, engine::Vector2{50, 2}}) {
        world.Down(at.x, at.y);
        world.Up(at.x, at.y);
    }
    world.Down(60, 28);
    world.Up(60, 28);
    // (10, 4) and (50, 2) are under the diagonal; (60, 28) is in the rectangle but outside.
    EXPECT_EQ(clicksAt, (std::vector<int>{10, 50}));
    // The polygon takes part in hit testing while giving the renderer nothing to draw.
    EXPECT_EQ(button->GetComponent<engine::CanvasRenderer>()->Vertices().size(), 0u);
}

// --- TextSpacing ------------------------------------------------------------------------------

TEST(TextSpacing, MovesTheKthCharacterOfEachLineKTimesTheSpacing) {
    // Declared before the world, so the font is released after it; the text is given only a raw
    // pointer.
    auto mono = rastertest::LoadFont(rastertest::kDejaVuSansMono, "mono");
    ASSERT_NE(mono, nullptr) << "fonts-dejavu-core is missing (scripts/install-deps.sh)";
    uitest::UiWorld world(64, 32);
    engine::UIComponents::Register();
    shell::FollowComponents::Register();
    SceneObject* canvas = SceneObject::Create("Canvas", engine::TransformKind::Rect);
    canvas->AddComponent<engine::Canvas>();
    SceneObject* o = SceneObject::Create("Text", engine::TransformKind::Rect);
    o->GetTransform().SetParent(&canvas->GetTransform(), false);
    static_cast<engine::RectTransform&>(o->GetTransform()).SetSizeDelta({60, 20});
    auto* text = o->AddComponent<engine::Text>();
    text->SetFont(mono.get());
    text->SetFontSize(4);
    text->SetText("abc\nde");
    world.Frames();
    auto* r = o->GetComponent<engine::CanvasRenderer>();
    // Four mesh vertices per code point, the line break included.
    ASSERT_EQ(r->Vertices().size(), 24u);
    // Comparing with the positions before spacing leaves only the shift, so the expected numbers
    // do not depend on the font's glyph widths.
    std::vector<float> before;
    for (const auto& v : r->Vertices()) before.push_back(v.position.x);
    auto* spacing = o->AddComponent<shell::TextSpacing>();
    spacing->SetTextSpacing(4);
    world.Frames();
    // The count is unchanged because spacing moves the existing vertices and adds none.
    ASSERT_EQ(r->Vertices().size(), 24u);
    // a b c on the first line, d e on the second: 0, 4, 8, then 0, 4 again.
    const float want[6] = {0, 4, 8, 12, 0, 4};
    for (int ch = 0; ch < 6; ++ch) {
        if (ch == 3) continue;  // the line break has no ink
        for (int k = 0; k < 4; ++k) {
            // Character ch owns vertices 4 * ch to 4 * ch + 3. For e, ch = 5, these are 20 to 23,
            // and all four must move by 4 so that the glyph keeps its shape.
            const std::size_t i = static_cast<std::size_t>(4 * ch + k);
            EXPECT_FLOAT_EQ(r->Vertices()[i].position.x - before[i], want[ch]) << ch << "/" << k;
        }
    }
}

TEST(TextSpacing, WithoutATextItLogsMissingText) {
    uitest::UiWorld world(64, 32);
    engine::UIComponents::Register();
    SceneObject* canvas = SceneObject::Create("Canvas", engine::TransformKind::Rect);
    canvas->AddComponent<engine::Canvas>();
    SceneObject* o = SceneObject::Create("Image", engine::TransformKind::Rect);
    o->GetTransform().SetParent(&canvas->GetTransform(), false);
    // An Image gives the object a graphic to draw, so the only thing it lacks is the Text.
    o->AddComponent<engine::Image>();
    enginetest::LogCapture log;
    o->AddComponent<shell::TextSpacing>()->SetTextSpacing(2);
    world.Frames();
    EXPECT_EQ(log.Errors(), std::vector<std::string>{"Missing Text component"});
}

}  // namespace
