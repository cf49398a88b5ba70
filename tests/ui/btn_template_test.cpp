// A button slot shows exactly the button of the chosen style; a style it does not have hides
// them all and keeps the last shown one as showBtn.

#include "ui/widgets/btn_template.h"

#include <gtest/gtest.h>

#include "engine/object_template.h"
#include "engine/scene_object.h"
#include "scripting/scripting_fixture.h"
#include "ui/widgets/ui_widget_components.h"

namespace {

using shell::BtnTemplate;
using shell::BtnType;

// Builds one slot holding seven buttons, so that a test only has to pick a style and compare the
// active flags in Shown() with what it expects. Position in btnList is what links a style to its
// button, and buttons keeps the same order as the list. The template test leaves this slot alone
// and builds a smaller one of its own from JSON.
class BtnTemplateTest : public ::testing::Test {
  protected:
    BtnTemplateTest() {
        shell::UIWidgetComponents::Register();
        auto* go = engine::SceneObject::Create("Slot");
        slot = go->AddComponent<BtnTemplate>();
        // Seven buttons cover the styles from BTN_TYPE_RED to BTN_TYPE_SMALL_ORANGE, whose values
        // 0 to 6 are used directly as indices.
        for (int i = 0; i < 7; ++i) {
            auto* b = engine::SceneObject::Create("Btn" + std::to_string(i));
            b->GetTransform().SetParent(&go->GetTransform(), false);
            buttons.push_back(b->AddComponent<toolkit::UIButton>());
            slot->btnList.emplace_back(buttons.back());
        }
    }
    // Reads each button's own flag, so the result does not depend on whether the slot itself is
    // active.
    std::vector<bool> Shown() const {
        std::vector<bool> out;
        for (auto* b : buttons) out.push_back(b->Owner().ActiveSelf());
        return out;
    }
    scriptingtest::World world;
    BtnTemplate* slot = nullptr;
    std::vector<toolkit::UIButton*> buttons;
};

TEST_F(BtnTemplateTest, EachTypeShowsOnlyItsButton) {
    // The slot is not reset between passes, so each pass also checks that the button shown before
    // it gets hidden.
    for (int type = shell::BTN_TYPE_RED; type <= shell::BTN_TYPE_SMALL_ORANGE; ++type) {
        slot->SetType(static_cast<BtnType>(type));
        std::vector<bool> expected(7, false);
        expected[type] = true;
        EXPECT_EQ(Shown(), expected) << "type " << type;
        EXPECT_EQ(slot->showBtn.Get(), buttons[type]) << "type " << type;
    }
}

TEST_F(BtnTemplateTest, SmallGreenShowsTheSixthOfSevenButtons) {
    slot->SetType(shell::BTN_TYPE_SMALL_GREEN);
    EXPECT_EQ(Shown(), (std::vector<bool>{false, false, false, false, false, true, false}));
    EXPECT_EQ(slot->showBtn.Get(), buttons[5]);
}

TEST_F(BtnTemplateTest, ATypeOutsideTheListHidesAllAndKeepsShowBtn) {
    // A valid style comes first so that showBtn has a known value, buttons[1], to keep. Then 7 is
    // one past the end of the list and -1 is below its start.
    slot->SetType(shell::BTN_TYPE_BLUE);
    for (int outside : {7, -1}) {
        slot->SetType(static_cast<BtnType>(outside));
        EXPECT_EQ(Shown(), std::vector<bool>(7, false)) << outside;
        EXPECT_EQ(slot->showBtn.Get(), buttons[1]) << outside;
    }
}

TEST_F(BtnTemplateTest, ATemplateWiresTheListAndScriptsPickTheType) {
    // The two list entries use both reference forms, one naming the component and one naming only
    // the object. Both have to end up as a UIButton in btnList.
    auto tmpl = engine::ObjectTemplate::Parse(R"({"name": "Slot", "components": [
        {"type": "BtnTemplate", "fields": {
            "btnList": [{"$ref": "Slot/Red:UIButton"}, {"$ref": "Slot/Blue"}],
            "label": {"$ref": "Slot/Caption"}, "con": {"$ref": "Slot/Blue"}}}],
      "children": [{"name": "Red", "components": [{"type": "UIButton"}]},
                   {"name": "Blue", "components": [{"type": "UIButton"}]},
                   {"name": "Caption", "components": [{"type": "UILabel", "fields": {"text": "Go"}}]}]})",
                                              "Slot.json");
    ASSERT_TRUE(tmpl.IsOk()) << tmpl.Error();
    engine::SceneObject* go = engine::Object::Instantiate(**tmpl);
    ASSERT_NE(go, nullptr);
    auto* t = go->GetComponent<BtnTemplate>();
    ASSERT_EQ(t->btnList.size(), 2u);
    ASSERT_TRUE(t->label);
    EXPECT_EQ(t->label->text, "Go");

    bridge::LuaState& lua = world.StartLua();
    // Lua gets the slot made from the template, not the fixture's, which is why its list has two
    // entries and BLUE is the last valid index.
    lua.Set("slot", t);
    lua.DoString(R"(
        slot:SetType(BtnType.BTN_TYPE_BLUE)
        shownName = slot.showBtn.gameObject.name
        count = #slot.btnList
    )");
    EXPECT_EQ(lua.Get<std::string>("shownName"), "Blue");
    EXPECT_EQ(lua.Get<int>("count"), 2);
    EXPECT_FALSE(go->GetTransform().Find("Red")->Owner().ActiveSelf());
    EXPECT_TRUE(go->GetTransform().Find("Blue")->Owner().ActiveSelf());
}

}  // namespace
