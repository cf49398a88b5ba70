// The GUI pass records what OnGUI drew, and simulated clicks press the buttons they hit.

#include "engine/gui_recorder.h"

#include <gtest/gtest.h>

#include "engine/gui.h"
#include "engine/runtime.h"
#include "engine/scene_object.h"
#include "engine_test_util.h"

namespace {

using engine::Gui;
using engine::Rect;

// A small panel with two buttons. The first flips the detail flag before it is tested, so a click
// shows the extra label in the same pass.
class Overlay : public engine::Behaviour {
  public:
    bool detail = false;
    int clears = 0;
    void OnGUI() override {
        Gui::SetColor({0, 0, 0, 0.5f});
        Gui::DrawRect({100, 0, 500, 400});
        Gui::SetColor(engine::Color::White());
        Gui::Label({100, 0, 200, 20}, "16.7 ms (60 fps)");
        if (Gui::Button({100, 30, 100, 50}, "显示详细信息")) detail = !detail;
        if (Gui::Button({210, 30, 100, 50}, "清理资源缓存")) ++clears;
        if (detail) {
            Gui::BeginScrollView({0, 0});
            Gui::LabelLayout("task(50%)");
            Gui::EndScrollView();
        }
    }
};

TEST(GuiRecorder, RecordsEachPassAndPressesClickedButtons) {
    engine::Runtime rt(enginetest::FixedClock());
    auto* o = engine::SceneObject::Create("overlay")->AddComponent<Overlay>();
    auto& gui = rt.Gui();
    rt.Step();
    // One rectangle, one label and two buttons. SetColor adds no command; it sets the colour
    // stored with those that follow.
    ASSERT_EQ(gui.Commands().size(), 4u);
    EXPECT_EQ(gui.Commands()[0].kind, engine::GuiCommand::Kind::DrawRect);
    EXPECT_EQ(gui.Commands()[0].color, engine::Color(0, 0, 0, 0.5f));
    EXPECT_EQ(gui.Commands()[1].color, engine::Color::White());
    EXPECT_EQ(gui.Texts(),
              (std::vector<std::string>{"16.7 ms (60 fps)", "显示详细信息", "清理资源缓存"}));

    // The button covers x 100 to 200 and y 30 to 80; the second starts at x 210.
    gui.QueueClick(engine::Vector2{150, 50});  // inside the first button
    rt.Step();
    EXPECT_TRUE(o->detail);
    // Index 2 is the first button, after the rectangle and the label.
    EXPECT_TRUE(gui.Commands()[2].value) << "the pressed button is marked in the record";
    EXPECT_TRUE(gui.Drew("task(50%)"));

    // A click can also name a button by its text instead of a position.
    gui.QueueClick(std::string("清理资源缓存"));
    gui.QueueClick(engine::Vector2{5, 5});  // hits nothing and is dropped
    rt.Step();
    EXPECT_EQ(o->clears, 1);
    rt.Step();
    EXPECT_EQ(o->clears, 1) << "a click is used once";
    // One pass for each of the four steps so far.
    EXPECT_EQ(gui.PassCount(), 4u);

    o->SetEnabled(false);
    // The record is replaced on each pass, so with nothing drawing it ends up empty instead of
    // keeping the last commands.
    rt.Step();
    EXPECT_TRUE(gui.Commands().empty());
}

TEST(GuiRecorder, DrawingOutsideThePassDoesNothing) {
    engine::Runtime rt(enginetest::FixedClock());
    rt.Gui().QueueClick(std::string("x"));
    // Returns false although a click on "x" is queued, because no pass is running.
    EXPECT_FALSE(Gui::Button(Rect{0, 0, 10, 10}, "x"));
    Gui::Label(Rect{0, 0, 10, 10}, "ignored");
    rt.Step();
    EXPECT_TRUE(rt.Gui().Commands().empty());
}

}  // namespace
