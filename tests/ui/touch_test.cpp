// Touch and drag components driven by the pointer through the engine UI's event system on the
// virtual clock: a 96 × 32 overlay canvas with three 32-pixel images side by side (A on the
// left, B in the middle, C on the right), and the calls each component made, in order.

#include <gtest/gtest.h>

#include <ostream>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/engine_test_util.h"
#include "engine/rect_transform.h"
#include "engine/scene_object.h"
#include "engine/ui/canvas.h"
#include "engine/ui/event_system.h"
#include "engine/ui/graphic_raycaster.h"
#include "engine/ui/image.h"
#include "engine/ui/ui_components.h"
#include "engine/ui/ui_test_world.h"
#include "ui/touch/dragable_card.h"
#include "ui/touch/touch_components.h"
#include "ui/touch/ui_can_drag.h"
#include "ui/touch/ui_can_drop.h"
#include "ui/touch/ui_scroll_rect.h"
#include "ui/touch/ui_touch.h"

namespace {

using engine::RectTransform;
using engine::SceneObject;
using engine::Vector2;
using Journal = std::vector<std::string>;

// A null object is written as "-", so the journal entry "B.hover(-)" means that the hover over B
// ended, while "B.hover(A)" names the object being dragged over it.
std::string NameOf(const SceneObject* go) {
    return go ? go->Name() : std::string("-");
}

// A canvas with a raycaster and an event system, ready for pointer input, plus the journal that
// the tests' callbacks append to. A test adds its images and components, runs a frame, sends a
// Drag and then compares the journal.
class TouchWorld {
  public:
    // Both sets of components are registered before the first object is built from them. The last
    // argument of the world makes a frame 0.1 s long.
    explicit TouchWorld(int width = 96, int height = 32) : world(width, height, 0.1) {
        engine::UIComponents::Register();
        shell::TouchComponents::Register();
        canvas = SceneObject::Create("Canvas", engine::TransformKind::Rect);
        canvas->AddComponent<engine::Canvas>();
        canvas->AddComponent<engine::GraphicRaycaster>();
        system = SceneObject::Create("EventSystem")->AddComponent<engine::EventSystem>();
    }
    // The position is an offset from the centre of the parent. On the 96-pixel canvas an x of -32
    // puts the centre at 48 - 32 = 16, so a 32-pixel image covers x 0 to 32.
    SceneObject* Image(const char* name, SceneObject* parent, Vector2 at, Vector2 size = {32, 32}) {
        SceneObject* o = SceneObject::Create(name, engine::TransformKind::Rect);
        o->GetTransform().SetParent(&parent->GetTransform(), false);
        auto& rt = static_cast<RectTransform&>(o->GetTransform());
        rt.SetSizeDelta(size);
        rt.SetAnchoredPosition(at);
        o->AddComponent<engine::Image>();
        return o;
    }
    // A pointer path: press at the first point, move through the others, release at the last.
    void Drag(const std::vector<Vector2>& path) {
        // The path needs at least one point, since front() and back() of an empty vector are
        // undefined.
        world.Down(path.front().x, path.front().y);
        // The last point gets a move as well as the release. With {8, 16} given twice that move
        // goes nowhere and the gesture stays a click; a second point further away makes it a drag.
        for (std::size_t i = 1; i < path.size(); ++i) world.Move(path[i].x, path[i].y);
        world.Up(path.back().x, path.back().y);
        world.Frames();
    }

    // Declared before the world and so destroyed after it: the callbacks hold references to the
    // journal, which outlives the objects they are attached to.
    Journal journal;
    uitest::UiWorld world;
    SceneObject* canvas = nullptr;
    engine::EventSystem* system = nullptr;
};

// --- UITouch ----------------------------------------------------------------------------------

struct TouchCase {
    const char* name;
    std::vector<int> listen;  // event codes, in AddListener order
    std::vector<Vector2> path;
    // An entry reads code, object and whole-pixel x: "5:A@16" is code 5, raised for A with the
    // pointer at x 16.
    Journal expected;
};
void PrintTo(const TouchCase& c, std::ostream* os) {
    *os << c.name;
}

class UITouchTest : public ::testing::TestWithParam<TouchCase> {};

// Each case hooks its codes up to one UITouch, plays its path inside A, which covers x 0 to 32,
// and compares what arrived and in which order.
TEST_P(UITouchTest, ForwardsThePointerEventsWithTheirCodes) {
    TouchWorld t;
    SceneObject* a = t.Image("A", t.canvas, {-32, 0});
    auto* touch = a->AddComponent<shell::UITouch>();
    // One listener is added per list entry, so a code listed twice, as in {0, 0}, must give two
    // journal entries for a single click.
    for (int code : GetParam().listen)
        touch->AddListener(code, [&t](int c, SceneObject* go, Vector2 p) {
            t.journal.push_back(std::to_string(c) + ":" + go->Name() + "@" +
                                std::to_string(static_cast<int>(p.x)));
        });
    t.world.Frames();
    t.Drag(GetParam().path);
    EXPECT_EQ(t.journal, GetParam().expected);
}

// In these cases 1 is the press, 2 the release, 0 the click that follows the release, and 5 a move
// of a drag. Dragging 4, 16, 24 with {5, 2} gives two 5s, at 16 and at 24, then the 2 at 24; the
// press at 4 leaves no entry because code 1 has no listener there.
INSTANTIATE_TEST_SUITE_P(
    Table, UITouchTest,
    ::testing::Values(
        TouchCase{"TwoClickListenersBothRun", {0, 0}, {{8, 16}, {8, 16}}, {"0:A@8", "0:A@8"}},
        TouchCase{"DownUpClick", {1, 2, 0}, {{8, 16}, {8, 16}}, {"1:A@8", "2:A@8", "0:A@8"}},
        // The drag reports each move; the end of the drag reports nothing.
        TouchCase{"ADragReportsEachMove",
                  {5, 2},
                  {{4, 16}, {16, 16}, {24, 16}},
                  {"5:A@16", "5:A@24", "2:A@24"}},
        TouchCase{"OtherCodesAreIgnored", {3, 4, 6, -1}, {{4, 16}, {20, 16}}, {}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(UITouch, RemoveNodeEventListenerDropsEveryHandlerAndARaisingOneIsLogged) {
    TouchWorld t;
    auto* touch = t.Image("A", t.canvas, {-32, 0})->AddComponent<shell::UITouch>();
    int calls = 0;
    // The raising handler is added first, so the count of 1 below shows that its exception did not
    // keep the next handler from running.
    touch->AddListener(0, [](int, SceneObject*, Vector2) { throw std::runtime_error("boom"); });
    touch->AddListener(0, [&](int, SceneObject*, Vector2) { ++calls; });
    t.world.Frames();
    enginetest::LogCapture log;
    t.Drag({{8, 16}, {8, 16}});
    EXPECT_EQ(calls, 1);
    ASSERT_EQ(log.Errors().size(), 1u);
    EXPECT_NE(log.Errors()[0].find("boom"), std::string::npos);
    // After this the same click must reach neither handler, so the count stays at 1.
    touch->RemoveNodeEventListener();
    t.Drag({{8, 16}, {8, 16}});
    EXPECT_EQ(calls, 1);
}

// --- UIScrollRect -----------------------------------------------------------------------------

// A view scrolling a 32 × 96 content vertically, without inertia, on the touch world's canvas.
struct VerticalScroll {
    shell::UIScrollRect* scroll;
    RectTransform* content;
};
// The view is a 32-pixel image in the middle of the canvas, covering x 32 to 64, so the tests
// press at x 48. The caller's world owns the objects; the returned pointers are plain references
// into it.
VerticalScroll MakeVerticalScroll(TouchWorld& t) {
    SceneObject* view = t.Image("View", t.canvas, {0, 0});
    SceneObject* c = SceneObject::Create("Content", engine::TransformKind::Rect);
    c->GetTransform().SetParent(&view->GetTransform(), false);
    auto* content = static_cast<RectTransform*>(&c->GetTransform());
    // Anchors and pivot sit at the top centre, so the anchored y is 0 when the top of the content
    // meets the top of the view, and it grows as the content moves up.
    content->SetAnchorMin({0.5f, 1});
    content->SetAnchorMax({0.5f, 1});
    content->SetPivot({0.5f, 1});
    // A 96-high content in a 32-high view leaves 96 - 32 = 64 units to scroll, so the offsets of 8
    // and 16 in the tests stay well inside the range.
    content->SetSizeDelta({32, 96});
    auto* scroll = view->AddComponent<shell::UIScrollRect>();
    scroll->content = engine::Handle<RectTransform>(content);
    scroll->horizontal = false;
    // With inertia the content could go on moving after the release, and its final position would
    // depend on the number of frames run.
    scroll->inertia = false;
    return {scroll, content};
}

// For this component 3 is the begin of a drag and 4 its end. Each handler records the content's y
// at the moment it is called, which is how the test sees that the scrolling was already handled.
TEST(UIScrollRect, TellsTheScriptsAfterItsOwnHandling) {
    TouchWorld t;
    const VerticalScroll v = MakeVerticalScroll(t);
    shell::UIScrollRect* scroll = v.scroll;
    RectTransform* content = v.content;
    scroll->AddListener(3, [&](SceneObject* go) {
        t.journal.push_back("begin:" + go->Name() + "@" +
                            std::to_string(static_cast<int>(content->AnchoredPosition().y)));
    });
    scroll->AddListener(4, [&](SceneObject* go) {
        t.journal.push_back("end:" + go->Name() + "@" +
                            std::to_string(static_cast<int>(content->AnchoredPosition().y)));
    });
    // Code 0 is a click for UITouch but means nothing here; if it were forwarded, "ignored" would
    // turn up in the journal.
    scroll->AddListener(0, [&](SceneObject*) { t.journal.push_back("ignored"); });
    t.world.Frames();
    t.Drag({{48, 4}, {48, 16}, {48, 24}});
    // The content follows the pointer from where the drag began (16): 8 up by the end.
    EXPECT_EQ(t.journal, (Journal{"begin:View@0", "end:View@8"}));
}

// For both codes the raising handler comes before the recording one, so "begin" and "end" appear
// only if each exception is caught per handler.
TEST(UIScrollRect, ARaisingHandlerIsLoggedAndTheOthersAndTheScrollingGoOn) {
    TouchWorld t;
    const VerticalScroll v = MakeVerticalScroll(t);
    shell::UIScrollRect* scroll = v.scroll;
    RectTransform* content = v.content;
    scroll->AddListener(3, [](SceneObject*) { throw std::runtime_error("begin boom"); });
    scroll->AddListener(3, [&](SceneObject*) { t.journal.push_back("begin"); });
    scroll->AddListener(4, [](SceneObject*) { throw std::runtime_error("end boom"); });
    scroll->AddListener(4, [&](SceneObject*) { t.journal.push_back("end"); });
    t.world.Frames();
    enginetest::LogCapture log;
    t.Drag({{48, 4}, {48, 16}, {48, 24}});
    EXPECT_EQ(t.journal, (Journal{"begin", "end"}));
    // The whole list is compared, so a further error, or a change in the wording of either
    // message, fails the test.
    EXPECT_EQ(log.Errors(), (Journal{"UIScrollRect 'View': a begin-drag handler failed: begin boom",
                                     "UIScrollRect 'View': an end-drag handler failed: end boom"}));
    EXPECT_FLOAT_EQ(content->AnchoredPosition().y, 8);
    // The next drag scrolls on from there.
    t.Drag({{48, 4}, {48, 16}, {48, 24}});
    // The second drag again covers 24 - 16 = 8, added to the 8 left by the first.
    EXPECT_FLOAT_EQ(content->AnchoredPosition().y, 16);
    // Two entries per drag: the handlers that raised stay registered and still do not block the
    // others.
    EXPECT_EQ(t.journal.size(), 4u);
}

// --- UICanDrag / UICanDrop --------------------------------------------------------------------

class DragDropTest : public ::testing::Test {
  protected:
    // A is the object that takes the pointer, its child icon is what the drag moves, and B and C
    // are the drop targets. Every callback writes to the same journal, so the order between the
    // dragging side and the dropping side can be checked.
    DragDropTest() {
        a = t.Image("A", t.canvas, {-32, 0});
        // The icon that moves takes no raycasts, so the targets under it are seen.
        icon = t.Image("Icon", a, {0, 0}, {16, 16});
        icon->GetComponent<engine::Image>()->raycastTarget = false;
        drag = a->AddComponent<shell::UICanDrag>();
        drag->target =
            engine::Handle<RectTransform>(static_cast<RectTransform*>(&icon->GetTransform()));
        drag->onBeginDrag = [this](SceneObject* go) { t.journal.push_back("begin:" + NameOf(go)); };
        // The icon's place is read inside the callback, so the entry shows where it stood before
        // the snap-back.
        drag->onEndDrag = [this](SceneObject* go) {
            t.journal.push_back("end:" + NameOf(go) + " icon@" + IconX());
        };
        // B lies in the middle, x 32 to 64, and C on the right, x 64 to 96.
        for (const char* n : {"B", "C"}) {
            SceneObject* o = t.Image(n, t.canvas, {n[0] == 'B' ? 0.0f : 32.0f, 0});
            auto* drop = o->AddComponent<shell::UICanDrop>();
            // The second argument is null when the hover ends, which NameOf writes as "-".
            drop->onDragHover = [this](SceneObject* self, SceneObject* d) {
                t.journal.push_back(NameOf(self) + ".hover(" + NameOf(d) + ")");
            };
            drop->onDrop = [this](SceneObject* self, SceneObject* d) {
                t.journal.push_back(NameOf(self) + ".drop(" + NameOf(d) + ")");
            };
        }
        t.world.Frames();
    }
    // The offset is relative to A's centre, so 0 means that the icon is back at home. It reads the
    // icon's transform and must not be called once the icon is destroyed.
    std::string IconX() const {
        return std::to_string(static_cast<int>(
            static_cast<RectTransform&>(icon->GetTransform()).AnchoredPosition().x));
    }

    TouchWorld t;
    SceneObject* a = nullptr;
    SceneObject* icon = nullptr;
    shell::UICanDrag* drag = nullptr;
};

TEST_F(DragDropTest, AcrossTwoTargetsHoversEachAndSnapsBackAfterTheDrop) {
    std::vector<std::string> iconAt;
    drag->onDrag = [&](SceneObject*) { iconAt.push_back(IconX()); };
    // The icon moves by the pointer's distance from the press at 16: 40 gives 24, 56 gives 40 and
    // 80 gives 64. The move to 56 stays over B, so it adds no second hover entry.
    t.Drag({{16, 16}, {40, 16}, {56, 16}, {80, 16}});
    EXPECT_EQ(t.journal, (Journal{"begin:A", "B.hover(A)", "B.hover(-)", "C.hover(A)",
                                  // The engine's drop first, then the end of the drag: hover ends,
                                  // the callback, the snap-back.
                                  "C.drop(A)", "C.hover(-)", "end:A icon@64"}));
    // onDrag runs before the icon follows: it sees the previous place.
    EXPECT_EQ(iconAt, (std::vector<std::string>{"0", "24", "40"}));
    EXPECT_EQ(IconX(), "0");
    // The remembered target is cleared, so the next drag does not start with C still hovered.
    EXPECT_EQ(drag->m_Drop.Get(), nullptr);
}

TEST_F(DragDropTest, ReleasedOverNothingItStillSnapsBack) {
    // The point (30, 2) is still over A, which carries no UICanDrop, so there is neither a hover
    // nor a drop. The icon ends at 30 - 16 = 14.
    t.Drag({{16, 16}, {30, 16}, {30, 2}});
    EXPECT_EQ(t.journal, (Journal{"begin:A", "end:A icon@14"}));
    EXPECT_EQ(IconX(), "0");
}

TEST_F(DragDropTest, HoveringOnlyOverItselfReportsNoTarget) {
    // The press is at 4 this time, so the icon's offset at the end is 28 - 4 = 24.
    t.Drag({{4, 16}, {16, 16}, {28, 16}});
    EXPECT_EQ(t.journal, (Journal{"begin:A", "end:A icon@24"}));
}

TEST_F(DragDropTest, ATargetDestroyedMidDragIsLeftOutAndARaisingCallbackIsLogged) {
    // This also replaces the fixture's callback, which would read the position of the icon
    // destroyed below.
    drag->onEndDrag = [](SceneObject*) { throw std::runtime_error("script error"); };
    enginetest::LogCapture log;
    t.world.Down(16, 16);
    t.world.Move(40, 16);
    // Both the object being moved and the target being hovered go away while the button is held;
    // the drag must survive losing either.
    engine::Object::Destroy(icon);
    engine::Object::Destroy(engine::SceneObject::Find("B"));
    t.world.Move(44, 16);
    t.world.Up(44, 16);
    t.world.Frames();
    // B gets no closing hover and no drop, since it no longer exists at the release.
    EXPECT_EQ(t.journal, (Journal{"begin:A", "B.hover(A)"}));
    ASSERT_EQ(log.Errors().size(), 1u);
    EXPECT_NE(log.Errors()[0].find("script error"), std::string::npos);
    // Still usable.
    t.journal.clear();
    // An empty callback is simply skipped, so this drag leaves no "end" entry. It also runs
    // without the destroyed icon.
    drag->onEndDrag = nullptr;
    t.Drag({{16, 16}, {80, 16}});
    EXPECT_EQ(t.journal, (Journal{"begin:A", "C.hover(A)", "C.drop(A)", "C.hover(-)"}));
}

// --- DragableCard -----------------------------------------------------------------------------

struct CardCase {
    const char* name;
    // In world units, not pixels: 0 corresponds to screen x 720, half of the 1440-pixel screen.
    float buttonWorldX;
    std::vector<Vector2> path;
    Vector2 cardAt;  // world position after the release
};
void PrintTo(const CardCase& c, std::ostream* os) {
    *os << c.name;
}

class DragableCardTest : public ::testing::TestWithParam<CardCase> {};

// An overlay canvas of 1440 × 720: a world unit is a pixel, so the card follows the pointer.
TEST_P(DragableCardTest, FollowsThePointerAndReturnsOverTheButton) {
    const CardCase& c = GetParam();
    TouchWorld t(1440, 720);
    // The centre lands at 720 - 600 = 120 and 360 - 300 = 60, the point where each path presses.
    SceneObject* card = t.Image("Card", t.canvas, {-600, -300}, {100, 100});
    card->AddComponent<shell::DragableCard>();
    SceneObject* button = t.Image("ftg_btn", t.canvas, {0, 0}, {10, 10});
    // Placed in world units once the canvas has laid itself out over the screen.
    t.world.Frames();
    button->GetTransform().SetPosition({c.buttonWorldX, 600, 0});
    // The button's image must not take the pointer away from the card; the button only marks a
    // place.
    button->GetComponent<engine::Image>()->raycastTarget = false;
    t.world.Frames();
    t.Drag(c.path);
    engine::Vector3 at = card->GetTransform().Position();
    // Within float rounding of the canvas's screen-to-world round trip.
    EXPECT_NEAR(at.x, c.cardAt.x, 1e-4);
    EXPECT_NEAR(at.y, c.cardAt.y, 1e-4);
}

// A returning card goes to (200, 100), the first move, not to the press at (120, 60). Released at
// 760 it is 40 from the button's 720 and returns; at 771 it is 51 away and stays. With the button
// at 820, a release at 800 is 20 away and returns, though it would be 80 away from 720.
INSTANTIATE_TEST_SUITE_P(
    Table, DragableCardTest,
    ::testing::Values(
        CardCase{"StaysWhereItIsLetGo", 0, {{120, 60}, {200, 100}, {400, 300}}, {400, 300}},
        // The button at world 0 has its return area around screen x 720.
        CardCase{"ReturnsToWhereTheDragBeganOverTheButton",
                 0,
                 {{120, 60}, {200, 100}, {760, 300}},
                 {200, 100}},
        CardCase{"FiftyOneAwayIsOutsideTheReturnArea",
                 0,
                 {{120, 60}, {200, 100}, {771, 300}},
                 {771, 300}},
        // Inside x -1.22 … 1.02 the card cannot rise above y -0.15.
        CardCase{
            "InsideTheBandItCannotRise", 0, {{120, 60}, {200, 100}, {0.5f, 0.5f}}, {0.5f, -0.15f}},
        // World x 0.25 puts it at 720 + 100 = 820.
        CardCase{
            "TheAreaFollowsTheButton", 0.25f, {{120, 60}, {200, 100}, {800, 300}}, {200, 100}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(DragableCard, WithoutTheButtonTheCardStaysAndALineIsLogged) {
    TouchWorld t(1440, 720);
    SceneObject* card = t.Image("Card", t.canvas, {-600, -300}, {100, 100});
    card->AddComponent<shell::DragableCard>();
    t.world.Frames();
    enginetest::LogCapture log;
    // The release at 730 is only 10 from 720, where a button at world 0 would have sent the card
    // back.
    t.Drag({{120, 60}, {200, 100}, {730, 300}});
    EXPECT_FLOAT_EQ(card->GetTransform().Position().x, 730);
    bool found = false;
    // The message is searched for the button's name rather than compared whole, so its wording may
    // change.
    for (const auto& m : log.Messages(engine::LogType::Warning))
        found = found || m.find("ftg_btn") != std::string::npos;
    EXPECT_TRUE(found);
}

}  // namespace
