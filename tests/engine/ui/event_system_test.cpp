// The engine UI's event routing, as tables: a pointer script over two images side by side on a
// 64 × 32 overlay canvas (A on the left half, B on the right), and the events each object got,
// in order: clicks, the drag threshold, a drop on the object under the pointer, the event
// system switched off mid-drag, the dragged object destroyed mid-drag, scrolling, objects that
// take no raycasts; and the selection: set by code or by firstSelectedGameObject, lost to a
// press elsewhere.

#include <gtest/gtest.h>

#include <functional>
#include <ostream>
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

namespace {

using engine::PointerEventData;
using engine::RectTransform;
using engine::SceneObject;
using Journal = std::vector<std::string>;

// Implementing every one of these interfaces makes the owner a handler for the whole pointer
// sequence, so events stop at it instead of bubbling on to a parent. Each callback only appends a
// line, which leaves the order of the journal as the order of delivery.
class Recorder : public engine::Behaviour,
                 public engine::PointerEnterHandler,
                 public engine::PointerExitHandler,
                 public engine::PointerDownHandler,
                 public engine::PointerUpHandler,
                 public engine::PointerClickHandler,
                 public engine::InitializePotentialDragHandler,
                 public engine::BeginDragHandler,
                 public engine::DragHandler,
                 public engine::EndDragHandler,
                 public engine::DropHandler,
                 public engine::ScrollHandler {
  public:
    // Not owned: it points into the fixture and is set just after the component is added. While it
    // is null, events are dropped without a record.
    Journal* journal = nullptr;
    void OnPointerEnter(PointerEventData&) override { Note("Enter"); }
    void OnPointerExit(PointerEventData&) override { Note("Exit"); }
    void OnPointerDown(PointerEventData&) override { Note("Down"); }
    void OnPointerUp(PointerEventData&) override { Note("Up"); }
    void OnPointerClick(PointerEventData&) override { Note("Click"); }
    void OnInitializePotentialDrag(PointerEventData&) override { Note("Init"); }
    // A drag pressed at x = 8 and moved to x = 40 logs BeginDrag@8, not 40. The cast cuts off any
    // fraction.
    void OnBeginDrag(PointerEventData& d) override {
        // The press position is where the drag is measured from.
        Note("BeginDrag@" + std::to_string(static_cast<int>(d.pressPosition.x)));
    }
    void OnDrag(PointerEventData&) override { Note("Drag"); }
    void OnEndDrag(PointerEventData&) override { Note("EndDrag"); }
    // The owner is the receiver and pointerDrag the object being dragged, so A let go over B reads
    // "B.Drop(A)". A handle with no object behind it reads "-".
    void OnDrop(PointerEventData& d) override {
        SceneObject* dragged = d.pointerDrag.Get();
        Note("Drop(" + (dragged ? dragged->Name() : std::string("-")) + ")");
    }
    // Keeps the sign, so a scroll of -2 is logged as Scroll(-2).
    void OnScroll(PointerEventData& d) override {
        Note("Scroll(" + std::to_string(static_cast<int>(d.scrollDelta.y)) + ")");
    }

  private:
    // The owner's name goes first because A and B share one journal; that is what lets a case
    // check how their events interleave.
    void Note(const std::string& what) {
        if (journal) journal->push_back(Owner().Name() + "." + what);
    }
};

// One entry of a pointer script. Kinds that need no position leave x and y out and get zeros;
// Scroll reads only y, as the scroll amount.
struct Step {
    enum Kind { Down, Move, Up, Scroll, SwitchOff, DestroyA, NoRaycastB } kind;
    float x = 0, y = 0;
};

struct RoutingCase {
    const char* name;
    std::vector<Step> steps;
    // The entire journal in order: a missing, extra or swapped event fails the case.
    Journal expected;
};
// GoogleTest finds this by argument-dependent lookup and prints the case name in its messages
// instead of the raw bytes of the struct.
void PrintTo(const RoutingCase& c, std::ostream* os) {
    *os << c.name;
}

// The scene shared by both fixtures below. GoogleTest constructs a new fixture for each test, so
// nothing a script switches off, destroys or selects carries over to the next case.
class TwoImages {
  protected:
    // The world is a member, so it already exists when this body creates objects in it. Component
    // types are registered before the first one is added, and the closing frame runs before any
    // script step.
    TwoImages() {
        engine::UIComponents::Register();
        SceneObject* root = SceneObject::Create("Canvas", engine::TransformKind::Rect);
        root->AddComponent<engine::Canvas>();
        root->AddComponent<engine::GraphicRaycaster>();
        a = Image("A", root, -16);
        b = Image("B", root, 16);
        system = SceneObject::Create("EventSystem")->AddComponent<engine::EventSystem>();
        world.Frames();
    }

    // Places a 32 × 32 image by the offset of its centre from the canvas centre at x = 32: -16
    // puts A's centre at 16, covering 0 to 32, and 16 puts B's at 48, covering 32 to 64. The cast
    // relies on the object having been created with a Rect transform. Within this class the plain
    // name Image means this method, hence the qualified component type.
    SceneObject* Image(const char* name, SceneObject* parent, float x) {
        SceneObject* o = SceneObject::Create(name, engine::TransformKind::Rect);
        o->GetTransform().SetParent(&parent->GetTransform(), false);
        auto& rt = static_cast<RectTransform&>(o->GetTransform());
        rt.SetSizeDelta({32, 32});
        rt.SetAnchoredPosition({x, 0});
        o->AddComponent<engine::Image>();
        o->AddComponent<Recorder>()->journal = &journal;
        return o;
    }

    // Before the world: its shutdown still sends the exits of the objects under the pointer
    // (and a deselect).
    Journal journal;
    Journal selections;
    uitest::UiWorld world;
    // Non-owning pointers into the world's scene. A script may destroy a or replace system, so
    // later steps must allow for that.
    SceneObject* a = nullptr;
    SceneObject* b = nullptr;
    engine::EventSystem* system = nullptr;
};

// The parameter comes from one base and the scene from the other; both are ready before the test
// body runs.
class EventRoutingTest : public ::testing::TestWithParam<RoutingCase>, protected TwoImages {};

TEST_P(EventRoutingTest, DeliversTheEventsInOrder) {
    for (const Step& s : GetParam().steps) {
        switch (s.kind) {
            case Step::Down:
                world.Down(s.x, s.y);
                break;
            case Step::Move:
                world.Move(s.x, s.y);
                break;
            case Step::Up:
                world.Up(s.x, s.y);
                break;
            // Scrolls wherever the pointer already is, so a script has to move it over the target
            // first. The frame then delivers the scroll.
            case Step::Scroll:
                world.input().ScrollPointer({0, s.y});
                world.Frames();
                break;
            // Runs no frame of its own; the next step follows directly.
            case Step::SwitchOff:
                system->SetEnabled(false);
                break;
            // The frame lets the destruction take effect before the next pointer step. From here
            // on a must not be dereferenced.
            case Step::DestroyA:
                engine::Object::Destroy(a);
                world.Frames();
                break;
            // B stays enabled and keeps its handlers; only its image stops being hit.
            case Step::NoRaycastB:
                b->GetComponent<engine::Image>()->raycastTarget = false;
                break;
        }
    }
    // Extra frames give stray or late events a chance to show up. The comparison runs while the
    // world is still alive, so the exits sent at shutdown are not part of it.
    world.Frames(2);
    EXPECT_EQ(journal, GetParam().expected);
}

// A press with no earlier move logs Down and Init before Enter. The threshold cases press at x =
// 4: moving to 13.9 is 9.9 pixels and stays a click, moving to 14 is exactly 10 and starts a drag.
// In the drop case the pointer goes from 8 to 40, so A is left and B entered before the drag
// begins, and A gets Up but no Click. Switching off sends A its Up, EndDrag and Exit without Click
// or Drop, and the later press on B is ignored. A destroyed A gets nothing more, and B sees only
// the Enter.
INSTANTIATE_TEST_SUITE_P(
    Table, EventRoutingTest,
    ::testing::Values(
        RoutingCase{"ClickOnA",
                    {{Step::Down, 8, 16}, {Step::Up, 8, 16}},
                    {"A.Down", "A.Init", "A.Enter", "A.Up", "A.Click"}},
        RoutingCase{"NineteenPixelsIsNoDrag",
                    {{Step::Down, 4, 16}, {Step::Move, 13.9f, 16}, {Step::Up, 13.9f, 16}},
                    {"A.Down", "A.Init", "A.Enter", "A.Up", "A.Click"}},
        // The object that took the press also drags: its click still follows the release.
        RoutingCase{"TenPixelsStartsTheDrag",
                    {{Step::Down, 4, 16}, {Step::Move, 14, 16}, {Step::Up, 14, 16}},
                    {"A.Down", "A.Init", "A.Enter", "A.BeginDrag@4", "A.Drag", "A.Up", "A.Click",
                     "A.EndDrag"}},
        RoutingCase{"DropOntoTheObjectUnderThePointer",
                    {{Step::Down, 8, 16}, {Step::Move, 40, 16}, {Step::Up, 40, 16}},
                    {"A.Down", "A.Init", "A.Enter", "A.Exit", "B.Enter", "A.BeginDrag@8", "A.Drag",
                     "A.Up", "B.Drop(A)", "A.EndDrag"}},
        RoutingCase{"SwitchedOffMidDragEndsItQuietly",
                    {{Step::Down, 8, 16},
                     {Step::Move, 20, 16},
                     {Step::SwitchOff},
                     {Step::Move, 40, 16},
                     {Step::Up, 40, 16},
                     {Step::Down, 40, 16}},
                    {"A.Down", "A.Init", "A.Enter", "A.BeginDrag@8", "A.Drag", "A.Up", "A.EndDrag",
                     "A.Exit"}},
        RoutingCase{"DestroyedMidDragDropsNothing",
                    {{Step::Down, 8, 16},
                     {Step::Move, 20, 16},
                     {Step::DestroyA},
                     {Step::Move, 40, 16},
                     {Step::Up, 40, 16}},
                    {"A.Down", "A.Init", "A.Enter", "A.BeginDrag@8", "A.Drag", "B.Enter"}},
        RoutingCase{"ScrollGoesToTheObjectUnderThePointer",
                    {{Step::Move, 40, 16}, {Step::Scroll, 0, -2}},
                    {"B.Enter", "B.Scroll(-2)"}},
        RoutingCase{"AnObjectThatTakesNoRaycastsGetsNothing",
                    {{Step::NoRaycastB}, {Step::Down, 40, 16}, {Step::Up, 40, 16}},
                    {}}),
    [](const auto& info) { return std::string(info.param.name); });

// A plain TEST_F on a parameterised fixture: there is no parameter here, so GetParam must not be
// called.
TEST_F(EventRoutingTest, ThePressBubblesToTheFirstHandlerAboveAndNamesThePressCamera) {
    // A child of B without handlers: the press goes to B, the enter to B as its parent.
    SceneObject* label = SceneObject::Create("Label", engine::TransformKind::Rect);
    label->GetTransform().SetParent(&b->GetTransform(), false);
    // Centred on B, the label covers x 44 to 52 and y 12 to 20, so the press at (48, 16) hits it
    // rather than B itself.
    static_cast<RectTransform&>(label->GetTransform()).SetSizeDelta({8, 8});
    label->AddComponent<engine::Image>();
    world.Frames();
    world.Down(48, 16);
    // Read straight after the press, while the button is still held. pointerPress is the object
    // that handled it, rawPointerPress the one that was hit.
    const PointerEventData& p = system->pointerEventData();
    EXPECT_EQ(p.pointerPress.Get(), b);
    EXPECT_EQ(p.rawPointerPress.Get(), label);
    EXPECT_EQ(p.pointerEnter.Get(), label);
    // Overlay canvases have no camera.
    EXPECT_EQ(p.pressEventCamera(), nullptr);
    // Innermost first, and the canvas root is not among them.
    ASSERT_EQ(p.hovered.size(), 2u);
    EXPECT_EQ(p.hovered[0].Get(), label);
    EXPECT_EQ(p.hovered[1].Get(), b);
    EXPECT_EQ(journal, (Journal{"B.Down", "B.Init", "B.Enter"}));
}

// Each switch shows at once, with no frame in between. With the only system off, current is null
// and input counts as suspended; switching it on again restores it as current.
TEST_F(EventRoutingTest, CurrentIsTheLatestEnabledSystemAndTheSwitchSuspendsInput) {
    EXPECT_EQ(engine::EventSystem::current(), system);
    EXPECT_FALSE(engine::EventSystem::InputSuspended());
    system->SetEnabled(false);
    EXPECT_EQ(engine::EventSystem::current(), nullptr);
    EXPECT_TRUE(engine::EventSystem::InputSuspended());
    system->SetEnabled(true);
    EXPECT_EQ(engine::EventSystem::current(), system);
}

// --- selection ----------------------------------------------------------------------------------

class Selectable : public engine::Behaviour,
                   public engine::SelectHandler,
                   public engine::DeselectHandler {
  public:
    Journal* journal = nullptr;
    // Called from OnSelect, to select again while a selection is being made.
    std::function<void()> onSelect;
    // The line is written before the hook runs, so a selection made by the hook could only be
    // logged after this one.
    void OnSelect(engine::BaseEventData& d) override {
        Note("Select", d);
        if (onSelect) onSelect();
    }
    void OnDeselect(engine::BaseEventData& d) override { Note("Deselect", d); }

  private:
    // Unlike Recorder, this needs journal to be set before the first event. The name in brackets
    // is the selection carried by the event data, which need not be the owner.
    void Note(const std::string& what, engine::BaseEventData& d) {
        SceneObject* sel = d.selectedObject.Get();
        journal->push_back(Owner().Name() + "." + what + "(" + (sel ? sel->Name() : "-") + ")");
    }
};

// Steps carry no data, so the case lists hold the Kind values directly.
struct SelectStep {
    enum Kind {
        SelectA,
        SelectB,
        SelectNone,
        PressA,
        PressB,
        SwitchOff,
        NewSystemFirstA,
        Nested
    } kind;
};

struct SelectCase {
    const char* name;
    std::vector<SelectStep::Kind> steps;
    Journal expected;
    const char* selected;  // the selection afterwards, "-" for none
    // Whether an error naming SetSelectedGameObject must appear; the cases that expect none fail
    // if one does.
    bool logsNestedSelection;
};
// The event data names the selection as it stands: the old one while it is deselected.
void PrintTo(const SelectCase& c, std::ostream* os) {
    *os << c.name;
}

class SelectionTest : public ::testing::TestWithParam<SelectCase>, protected TwoImages {};

TEST_P(SelectionTest, DeselectsTheOldAndSelectsTheNew) {
    const SelectCase& c = GetParam();
    // Selection events go to a journal of their own, so the Down, Up and Click lines of the press
    // steps do not mix with them.
    for (SceneObject* o : {a, b}) o->AddComponent<Selectable>()->journal = &selections;
    // Set up before the steps so that errors logged by any of them are caught.
    enginetest::LogCapture log;
    for (SelectStep::Kind k : c.steps) {
        switch (k) {
            case SelectStep::SelectA:
                system->SetSelectedGameObject(a);
                break;
            case SelectStep::SelectB:
                system->SetSelectedGameObject(b);
                break;
            case SelectStep::SelectNone:
                system->SetSelectedGameObject(nullptr);
                break;
            case SelectStep::PressA:
                world.Down(8, 16);
                world.Up(8, 16);
                break;
            case SelectStep::PressB:
                world.Down(40, 16);
                world.Up(40, 16);
                break;
            case SelectStep::SwitchOff:
                system->SetEnabled(false);
                break;
            // The old system goes off before the new one is created. firstSelectedGameObject is
            // only taken up on a frame: nothing is selected until Frames runs. system is repointed
            // so that the final check asks the new one.
            case SelectStep::NewSystemFirstA: {
                system->SetEnabled(false);
                auto* next = SceneObject::Create("Next")->AddComponent<engine::EventSystem>();
                next->firstSelectedGameObject = engine::Handle<SceneObject>(a);
                EXPECT_EQ(next->currentSelectedGameObject(), nullptr);
                world.Frames();
                system = next;
                break;
            }
            // Selecting A calls its OnSelect, whose hook tries to select B while the first call is
            // still running. B gets no event and A stays selected.
            case SelectStep::Nested:
                a->GetComponent<Selectable>()->onSelect = [this] {
                    system->SetSelectedGameObject(b);
                };
                system->SetSelectedGameObject(a);
                break;
        }
    }
    // Checked before the world shuts down, so the deselect sent then to a still selected object is
    // not counted.
    EXPECT_EQ(selections, c.expected);
    SceneObject* now = system->currentSelectedGameObject();
    EXPECT_EQ(now ? now->Name() : "-", c.selected);
    bool nested = false;
    for (const auto& m : log.Errors())
        nested = nested || m.find("SetSelectedGameObject") != std::string::npos;
    EXPECT_EQ(nested, c.logsNestedSelection);
}

using S = SelectStep;
// In ByCode the second SelectB adds no line, and SelectNone gives only the Deselect. In
// APressElsewhereDeselects the press on B clears the selection but does not select B, although B
// has a select handler: the result is "-".
INSTANTIATE_TEST_SUITE_P(
    Table, SelectionTest,
    ::testing::Values(
        // Selecting what is selected sends nothing.
        SelectCase{"ByCode",
                   {S::SelectA, S::SelectB, S::SelectB, S::SelectNone},
                   {"A.Select(A)", "A.Deselect(A)", "B.Select(B)", "B.Deselect(B)"},
                   "-",
                   false},
        SelectCase{"FirstSelectedOnTheSystemsFirstFrame",
                   {S::NewSystemFirstA},
                   {"A.Select(A)"},
                   "A",
                   false},
        // A press on the selection keeps it; a press on anything else drops it.
        SelectCase{"APressElsewhereDeselects",
                   {S::SelectA, S::PressA, S::PressB},
                   {"A.Select(A)", "A.Deselect(A)"},
                   "-",
                   false},
        SelectCase{"SwitchingTheSystemOffDeselects",
                   {S::SelectB, S::SwitchOff},
                   {"B.Select(B)", "B.Deselect(B)"},
                   "-",
                   false},
        // A selection made from a select handler is refused with a log line.
        SelectCase{"SelectingFromOnSelectIsRefused", {S::Nested}, {"A.Select(A)"}, "A", true}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
