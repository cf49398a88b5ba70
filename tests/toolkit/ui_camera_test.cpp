// The UI camera's notifications, as tables: a pointer script over two hit boxes side by side
// (A on the left half of a 64 × 32 screen, B on the right), and the notifications each object
// got, in order: clicks, the drag threshold, a drop onto the object under the pointer, the
// engine UI's event system switched off mid-drag, the dragged object destroyed mid-drag,
// scrolling, hits outside a clipping panel; and the listeners and buttons that take them.

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "engine/ui/event_system.h"
#include "toolkit/toolkit_test_world.h"
#include "toolkit/ui_button.h"
#include "toolkit/ui_camera.h"
#include "toolkit/ui_event_listener.h"
#include "toolkit/ui_event_receiver.h"
#include "toolkit/ui_panel.h"

namespace {

using engine::SceneObject;
using Journal = std::vector<std::string>;
using toolkittest::ToolkitWorld;

// Plays scripted pointer steps against two hit boxes and compares the notifications they receive
// with an expected list. The fixture puts a Recorder on each box; it writes its owner's name and
// the event into one shared journal, so the order between A and B is checked too. A table case
// feeds its steps to the simulated input, runs the frames and compares the whole journal, which
// means that an extra notification fails as surely as a missing one. The remaining tests use the
// same two boxes for listeners, buttons and raycasts.
std::string NameOf(SceneObject* go) {
    return go ? go->Name() : std::string("-");
}

class Recorder : public engine::Behaviour, public toolkit::UIEventReceiver {
  public:
    // Not owned. It is null until Target sets it, and Note drops whatever arrives before that.
    Journal* journal = nullptr;
    void OnHover(bool on) override { Note(std::string("Hover(") + (on ? "1" : "0") + ")"); }
    void OnPress(bool on) override { Note(std::string("Press(") + (on ? "1" : "0") + ")"); }
    void OnSelect(bool on) override { Note(std::string("Select(") + (on ? "1" : "0") + ")"); }
    void OnClick() override { Note("Click"); }
    void OnDoubleClick() override { Note("DoubleClick"); }
    void OnDragStart() override { Note("DragStart"); }
    void OnDrag(engine::Vector2 d) override {
        // The cast cuts the distance to a whole number, so expected strings read "Drag(12)" and
        // don't depend on how a float is printed.
        Note("Drag(" + std::to_string(static_cast<int>(d.x)) + ")");
    }
    void OnDragOver(SceneObject* g) override { Note("DragOver(" + NameOf(g) + ")"); }
    void OnDragOut(SceneObject* g) override { Note("DragOut(" + NameOf(g) + ")"); }
    void OnDragEnd() override { Note("DragEnd"); }
    void OnDrop(SceneObject* g) override { Note("Drop(" + NameOf(g) + ")"); }
    void OnScroll(float d) override { Note("Scroll(" + std::to_string(static_cast<int>(d)) + ")"); }

  private:
    void Note(const std::string& what) {
        if (journal) journal->push_back(Owner().Name() + "." + what);
    }
};

struct Step {
    // What x means depends on the kind: a screen position for Down, Move and Up, the vertical
    // scroll amount for Scroll, and nothing for the rest.
    enum Kind { Down, Move, Up, Scroll, SwitchOff, DestroyA, ClipToA } kind;
    float x = 0;
};

struct NotifyCase {
    const char* name;
    std::vector<Step> steps;
    Journal expected;
};
// GoogleTest finds this overload by its name and prints the case's name on a failure instead of
// its raw bytes.
void PrintTo(const NotifyCase& c, std::ostream* os) {
    *os << c.name;
}

class UICameraTest : public ::testing::Test {
  protected:
    UICameraTest() {
        panel = w.Panel("Panel");
        // Offsets count from the screen's centre at x 32. A box 32 wide at -16 covers screen x 0 …
        // 32, and the one at 16 covers 32 … 64.
        a = Target("A", -16);
        b = Target("B", 16);
        events = SceneObject::Create("EventSystem")->AddComponent<engine::EventSystem>();
        w.ui().Frames();
    }
    SceneObject* Target(const char* name, float x) {
        SceneObject* o = &w.Hittable(name, &panel->Owner(), 32, 32, {x, 0, 0})->Owner();
        o->AddComponent<Recorder>()->journal = &journal;
        return o;
    }

    // Declared before the world on purpose: members are destroyed in reverse order, so the journal
    // still exists while the world goes down with the recorders that point at it.
    Journal journal;
    ToolkitWorld w;
    toolkit::UIPanel* panel = nullptr;
    SceneObject* a = nullptr;
    SceneObject* b = nullptr;
    engine::EventSystem* events = nullptr;
};

class UICameraRoutingTest : public UICameraTest,
                            public ::testing::WithParamInterface<NotifyCase> {};

TEST_P(UICameraRoutingTest, SendsTheNotificationsInOrder) {
    for (const Step& s : GetParam().steps) {
        switch (s.kind) {
            case Step::Down:
                // Pointer steps keep y at 16, the middle of the 32-pixel screen, so that x alone
                // decides which box is hit.
                w.ui().Down(s.x, 16);
                break;
            case Step::Move:
                w.ui().Move(s.x, 16);
                break;
            case Step::Up:
                w.ui().Up(s.x, 16);
                break;
            case Step::Scroll:
                w.ui().input().ScrollPointer({0, s.x});
                w.ui().Frames();
                break;
            case Step::SwitchOff:
                events->SetEnabled(false);
                w.ui().Frames();
                break;
            case Step::DestroyA:
                engine::Object::Destroy(a);
                w.ui().Frames();
                break;
            case Step::ClipToA:
                panel->SetClipping(toolkit::UIDrawCall::Clipping::SoftClip);
                // The region is a centre and a size: 32 wide around -16 leaves screen x 0 … 32, so
                // a press at 40 falls outside although B is there.
                panel->SetBaseClipRegion({-16, 0, 32, 32});
                break;
        }
    }
    // Two more frames let notifications that follow the last step, such as the hover after a
    // release, arrive before the comparison.
    w.ui().Frames(2);
    EXPECT_EQ(journal, GetParam().expected);
}

using S = Step;
// A move from 8 to 17 is 9 pixels and stays a click; from 4 to 14 is 10 and starts a drag. The
// first Drag carries the whole way since the press (20 - 8 = 12), the next one just its own move
// (40 - 20 = 20). Released over B, the drag gives B a Drop and A no Click. Switching the event
// system off closes the drag with DragEnd and Press(0), without a drop or a click, while a
// destroyed A gets nothing more and B sees a plain hover.
INSTANTIATE_TEST_SUITE_P(
    Table, UICameraRoutingTest,
    ::testing::Values(
        NotifyCase{"Click",
                   {{S::Down, 8}, {S::Up, 8}},
                   {"A.Press(1)", "A.Select(1)", "A.Press(0)", "A.Click", "A.Hover(1)"}},
        NotifyCase{"BelowTheThresholdNoDrag",
                   {{S::Down, 8}, {S::Move, 17}, {S::Up, 17}},
                   {"A.Press(1)", "A.Select(1)", "A.Press(0)", "A.Click", "A.Hover(1)"}},
        // Clicks stay allowed unless a drag handler asks otherwise (scroll views do).
        NotifyCase{"DragWithinTheObjectStillClicks",
                   {{S::Down, 4}, {S::Move, 14}, {S::Up, 14}},
                   {"A.Press(1)", "A.Select(1)", "A.DragStart", "A.DragOver(A)", "A.Drag(10)",
                    "A.DragOut(A)", "A.DragEnd", "A.Press(0)", "A.Click", "A.Hover(1)"}},
        NotifyCase{"DropOntoTheObjectUnderThePointer",
                   {{S::Down, 8}, {S::Move, 20}, {S::Move, 40}, {S::Up, 40}},
                   {"A.Press(1)", "A.Select(1)", "A.DragStart", "A.DragOver(A)", "A.Drag(12)",
                    "A.DragOut(A)", "B.DragOver(A)", "A.Drag(20)", "B.DragOut(A)", "A.DragEnd",
                    "A.Press(0)", "B.Drop(A)", "B.Hover(1)"}},
        NotifyCase{"EventSystemSwitchedOffMidDrag",
                   {{S::Down, 8}, {S::Move, 20}, {S::SwitchOff}, {S::Move, 40}, {S::Up, 40}},
                   {"A.Press(1)", "A.Select(1)", "A.DragStart", "A.DragOver(A)", "A.Drag(12)",
                    "A.DragOut(A)", "A.DragEnd", "A.Press(0)"}},
        NotifyCase{"DraggedObjectDestroyedMidDrag",
                   {{S::Down, 8}, {S::Move, 20}, {S::DestroyA}, {S::Move, 40}, {S::Up, 40}},
                   {"A.Press(1)", "A.Select(1)", "A.DragStart", "A.DragOver(A)", "A.Drag(12)",
                    "B.Hover(1)"}},
        NotifyCase{"ScrollOverB", {{S::Move, 40}, {S::Scroll, -1}}, {"B.Hover(1)", "B.Scroll(-1)"}},
        NotifyCase{
            "OutsideAClippingPanelNothingIsHit", {{S::ClipToA}, {S::Down, 40}, {S::Up, 40}}, {}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(UICameraTest, ListenersButtonsAndTheClickList) {
    auto* listener = toolkit::UIEventListener::Get(*a);
    EXPECT_EQ(toolkit::UIEventListener::Get(*a), listener);
    Journal heard;
    // These handlers share A with its Recorder, so a listener has to work beside another receiver
    // on the same object.
    listener->onClick = [&](SceneObject* go) { heard.push_back("click " + go->Name()); };
    listener->onPress = [&](SceneObject*, bool on) { heard.push_back(on ? "down" : "up"); };
    listener->onDrag = [&](SceneObject*, engine::Vector2 d) {
        heard.push_back("drag " + std::to_string(static_cast<int>(d.x)));
    };
    auto* button = b->AddComponent<toolkit::UIButton>();
    int clicks = 0;
    button->onClick.emplace_back([&] { ++clicks; });
    w.ui().Down(8, 16);
    // 12 pixels from the press is past the drag threshold, yet the release is still over A, so the
    // listener hears a drag and then a click.
    w.ui().Move(20, 16);
    w.ui().Up(20, 16);
    w.ui().Down(40, 16);
    w.ui().Up(40, 16);
    EXPECT_EQ(heard, (Journal{"down", "drag 12", "up", "click A"}));
    EXPECT_EQ(clicks, 1);
    // A disabled button takes no clicks; a click by name still reaches enabled ones.
    button->SetIsEnabled(false);
    // The same press and release as before, now on the disabled button: the count must stay at 1.
    w.ui().Down(40, 16);
    w.ui().Up(40, 16);
    EXPECT_EQ(clicks, 1);
    button->SetIsEnabled(true);
    // Clicks the object directly, without pointer input, and still runs the button's list.
    EXPECT_TRUE(toolkit::UICamera::Click(b));
    EXPECT_EQ(clicks, 2);
    EXPECT_EQ(toolkit::UICamera::selectedObject(), b);
}

TEST_F(UICameraTest, TheEventSystemSeesToolkitHitsInFrontOfCanvases) {
    engine::PointerEventData d;
    // Screen x 40 lies in B's half, 32 … 64, so B is the single hit.
    d.position = {40, 16};
    std::vector<engine::RaycastResult> hits;
    events->RaycastAll(d, hits);
    ASSERT_EQ(hits.size(), 1u);
    EXPECT_EQ(hits[0].GameObject(), b);
    // The toolkit's camera is the module behind the hit, which is how its widgets take part in the
    // engine's event system.
    EXPECT_EQ(hits[0].module.Get(), w.camera());
    // The deeper widget is in front.
    toolkit::UIWidget* over = w.Hittable("Over", &panel->Owner(), 8, 8, {16, 0, 0});
    over->SetDepth(3);
    toolkit::UICamera::Hit hit;
    // "Over" covers 44 … 52 across and B lies beneath it, so (48, 16) is inside both and depth has
    // to decide. No frame is run between SetDepth and this call, so the new depth must count at
    // once.
    ASSERT_TRUE(toolkit::UICamera::Raycast({48, 16}, hit));
    EXPECT_EQ(hit.go, &over->Owner());
    EXPECT_EQ(hit.depth, 3);
}

}  // namespace
