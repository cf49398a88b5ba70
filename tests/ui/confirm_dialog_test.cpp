// The confirm dialog: one-button and two-button set-ups, every way of answering it (OK, Cancel,
// the close button, the back key) closing first and running the right action, a later Show
// replacing the shown one, and the static operations doing nothing without a dialog.

#include "ui/widgets/confirm_dialog.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "engine/input.h"
#include "engine/object_template.h"
#include "engine/scene_object.h"
#include "engine/transform.h"
#include "scripting/scripting_fixture.h"
#include "toolkit/ui_camera.h"
#include "ui/widgets/ui_widget_components.h"

namespace {

using shell::ConfirmDialog;
using ::testing::ElementsAre;

// Puts a default dialog under init/RootUIContainer and drives it through the static Show and
// Close, the Press methods and the back key. Actions made by Note write to journal, which shows
// which callback ran, how often, and whether the dialog had already closed. The dialog under test
// is the one in ConfirmDialog::instance, so a test that builds another destroys this one first and
// points dialog at the new one, because Note and the group helpers read that member.
class ConfirmDialogTest : public ::testing::Test {
  public:
    ConfirmDialogTest() {
        // Back() presses keys on the app's input while the frames run on the world's runtime, so
        // the two are joined before anything else is set up.
        world.app().AttachTo(world.runtime());
        auto* init = engine::SceneObject::Create("init");
        root = engine::SceneObject::Create("RootUIContainer");
        root->GetTransform().SetParent(&init->GetTransform(), false);
        dialogGo = ConfirmDialog::CreateDefault(root);
        dialog = dialogGo->GetComponent<ConfirmDialog>();
    }
    // onShown is static and outlives the test, while the lambdas stored in it capture test locals
    // by reference. Clearing it keeps a later test from calling into a dead stack frame.
    ~ConfirmDialogTest() override { ConfirmDialog::onShown = nullptr; }

    // An action that notes its name and whether the dialog was still showing.
    std::function<void()> Note(std::string name) {
        // Visibility is read when the action runs, not when it is made. An action that ran before
        // the dialog closed would be noted as "a:open", so expecting "a:closed" checks the order
        // as well as the callback.
        return
            [this, name] { journal.push_back(name + (dialog->visible() ? ":open" : ":closed")); };
    }
    // The key press only takes effect once frames run, so two are stepped before the caller looks
    // at the result.
    void Back() {
        world.app().Input().PressKey(engine::KeyCode::Escape);
        world.Frames(2);
    }
    // The group is the button's grandparent: group, holder, button. This needs a wired buttonOK
    // with both ancestors, so it does not suit a dialog without buttons.
    engine::Transform* OkGroup() const {
        return dialog->buttonOK->GetTransform().Parent()->Parent();
    }
    engine::Transform* CancelGroup() const {
        return dialog->buttonCancel->GetTransform().Parent()->Parent();
    }

    scriptingtest::World world;
    engine::SceneObject* root = nullptr;
    engine::SceneObject* dialogGo = nullptr;
    ConfirmDialog* dialog = nullptr;
    std::vector<std::string> journal;
};

TEST_F(ConfirmDialogTest, TheDefaultDialogRegistersItselfHiddenWithItsGroupsWired) {
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(ConfirmDialog::instance.Get(), dialog);
    EXPECT_EQ(dialogGo->GetTransform().Parent(), &root->GetTransform());
    EXPECT_EQ(engine::SceneObject::Find("init/RootUIContainer/ConfirmDialog"), dialogGo);
    EXPECT_FALSE(dialog->visible());
    // Hiding switches off the view and leaves the dialog's own object active.
    EXPECT_FALSE(dialog->view->ActiveSelf());
    EXPECT_TRUE(dialogGo->ActiveSelf());
    ASSERT_TRUE(dialog->textMessage && dialog->textTitle && dialog->buttonClose &&
                dialog->lb_ButtonOK && dialog->lb_ButtonCancel);
    EXPECT_EQ(OkGroup(), dialog->buttonOKGO.Get());
    EXPECT_EQ(&CancelGroup()->Owner(), dialog->buttonCancelGO.Get());
}

TEST_F(ConfirmDialogTest, AMessageAloneShowsAOneButtonTipDialog) {
    // Taken before Show, to prove that the one-button layout hides the Cancel group without moving
    // it. Only the OK group is moved, to the centre.
    const engine::Vector3 cancelPlace = CancelGroup()->LocalPosition();
    ConfirmDialog::Show("Network lost");
    EXPECT_TRUE(dialog->visible());
    EXPECT_TRUE(dialog->IsOneButton());
    EXPECT_EQ(dialog->message(), "Network lost");
    EXPECT_EQ(dialog->title(), "Tip");
    EXPECT_EQ(dialog->okCaption(), "ok");
    EXPECT_EQ(dialog->cancelCaption(), "cancel");
    EXPECT_EQ(OkGroup()->LocalPosition(), engine::Vector3(0, 0, 0));
    EXPECT_FALSE(CancelGroup()->Owner().ActiveSelf());
    EXPECT_EQ(CancelGroup()->LocalPosition(), cancelPlace);
    // With no Cancel button on show the press is refused: it returns false and leaves the dialog
    // open.
    EXPECT_FALSE(dialog->PressCancel());
    EXPECT_TRUE(dialog->visible());

    EXPECT_TRUE(dialog->PressClose());
    EXPECT_FALSE(dialog->visible());
    // Shown again before each way of answering, since every accepted answer closes the dialog. No
    // callback was given here, so closing must also work with nothing to run.
    ConfirmDialog::Show("Network lost");
    Back();
    EXPECT_FALSE(dialog->visible());
    ConfirmDialog::Show("Network lost");
    EXPECT_TRUE(dialog->PressOK());
    EXPECT_FALSE(dialog->visible());
}

TEST_F(ConfirmDialogTest, AOneButtonDialogRunsOnOkFromEveryAnswer) {
    // Every answer takes the fixture as a parameter, so the table can mix direct presses with the
    // back key, which needs frames.
    const std::vector<std::pair<std::string, std::function<void(ConfirmDialogTest&)>>> answers = {
        {"ok", [](ConfirmDialogTest& t) { t.dialog->PressOK(); }},
        {"close", [](ConfirmDialogTest& t) { t.dialog->PressClose(); }},
        {"back", [](ConfirmDialogTest& t) { t.Back(); }},
    };
    for (const auto& [name, answer] : answers) {
        // With the journal emptied for each answer, ElementsAre also proves that the action ran
        // exactly once.
        journal.clear();
        ConfirmDialog::Show("Retry?", Note("a"));
        answer(*this);
        EXPECT_THAT(journal, ElementsAre("a:closed")) << name;
    }
}

// With two actions, only OK means yes. Cancel, the close button and the back key all count as no
// and run the second action.
TEST_F(ConfirmDialogTest, TwoCallbacksOkRunsTheFirstEveryOtherAnswerTheSecondClosingFirst) {
    const struct {
        const char* name;
        std::function<void(ConfirmDialogTest&)> answer;
        const char* expected;
    } cases[] = {
        {"ok", [](ConfirmDialogTest& t) { EXPECT_TRUE(t.dialog->PressOK()); }, "a:closed"},
        {"cancel", [](ConfirmDialogTest& t) { EXPECT_TRUE(t.dialog->PressCancel()); }, "b:closed"},
        {"close", [](ConfirmDialogTest& t) { EXPECT_TRUE(t.dialog->PressClose()); }, "b:closed"},
        {"back", [](ConfirmDialogTest& t) { t.Back(); }, "b:closed"},
    };
    for (const auto& c : cases) {
        journal.clear();
        // Each pass shows the dialog afresh, because the answer before it closed it. All three
        // captions are passed, so none of the defaults is left in place.
        ConfirmDialog::Show("Use mobile data?", Note("a"), Note("b"), "Yes", "No", "Download");
        EXPECT_FALSE(dialog->IsOneButton());
        EXPECT_EQ(dialog->okCaption(), "Yes");
        EXPECT_EQ(dialog->cancelCaption(), "No");
        EXPECT_EQ(dialog->title(), "Download");
        c.answer(*this);
        EXPECT_THAT(journal, ElementsAre(c.expected)) << c.name;
        EXPECT_FALSE(dialog->visible()) << c.name;
    }
}

TEST_F(ConfirmDialogTest, ATwoButtonDialogAfterAOneButtonOneGetsItsLayoutBack) {
    const engine::Vector3 okPlace = OkGroup()->LocalPosition();
    // If the OK group already stood at the origin, moving it there and back would prove nothing.
    ASSERT_NE(okPlace, engine::Vector3(0, 0, 0));
    ConfirmDialog::Show("Tip only");
    // The second one-button Show is the point of the test. The OK group is at the origin by then,
    // so a dialog that noted its current place as home on every Show would lose the real one and
    // fail the comparison with okPlace.
    ConfirmDialog::Show("Tip again");
    ConfirmDialog::Show("Choose", Note("a"), Note("b"));
    EXPECT_EQ(OkGroup()->LocalPosition(), okPlace);
    EXPECT_TRUE(CancelGroup()->Owner().ActiveSelf());
    EXPECT_TRUE(dialog->PressCancel());
    EXPECT_THAT(journal, ElementsAre("b:closed"));
}

TEST_F(ConfirmDialogTest, ShowWhileShowingReplacesTextAndActions) {
    ConfirmDialog::Show("first", Note("a"), Note("b"));
    // The second Show passes a single action, so the dialog turns into a one-button one and
    // closing it runs "c". Neither "a" nor "b" may run, not even as a cancel of the first dialog.
    ConfirmDialog::Show("second", Note("c"));
    EXPECT_TRUE(dialog->visible());
    EXPECT_EQ(dialog->message(), "second");
    EXPECT_TRUE(dialog->IsOneButton());
    dialog->PressClose();
    EXPECT_THAT(journal, ElementsAre("c:closed"));
}

TEST_F(ConfirmDialogTest, AnActionMayShowTheNextDialog) {
    ConfirmDialog::Show("Download failed", [this] {
        journal.push_back("retry");
        // This works because the dialog closes before its action runs. Closing afterwards would
        // hide the dialog that the action has just shown.
        ConfirmDialog::Show("Checksum failed", Note("again"), Note("quit"));
    });
    dialog->PressOK();
    EXPECT_TRUE(dialog->visible());
    EXPECT_EQ(dialog->message(), "Checksum failed");
    // The new dialog has two actions, so the back key runs "quit". That also shows that the second
    // Show replaced the retry action.
    Back();
    EXPECT_THAT(journal, ElementsAre("retry", "quit:closed"));
}

TEST_F(ConfirmDialogTest, TheBackKeyLeavesAHiddenDialogAlone) {
    ConfirmDialog::Show("Quit?", Note("a"), Note("b"));
    dialog->PressOK();
    // The journal must still hold the single entry from PressOK, so a hidden dialog does not run
    // its actions a second time.
    Back();
    EXPECT_THAT(journal, ElementsAre("a:closed"));
    // Nor does a closed one react.
    ConfirmDialog::Show("Quit?", Note("c"), Note("d"));
    // Close hides the dialog without answering it: neither "c" nor "d" runs, then or on the back
    // key that follows.
    ConfirmDialog::Close();
    EXPECT_FALSE(dialog->visible());
    Back();
    EXPECT_THAT(journal, ElementsAre("a:closed"));
}

TEST_F(ConfirmDialogTest, OnShownSeesTheSetUpDialogAndMayAnswerIt) {
    std::vector<std::string> seen;
    // The hook runs inside Show, once the texts and layout are set and the dialog is visible. An
    // answer given from within it must therefore work like a later one, closing first and then
    // running "quit".
    ConfirmDialog::onShown = [&](ConfirmDialog& d) {
        seen.push_back(d.title() + "|" + d.message() + "|" + (d.visible() ? "shown" : "hidden") +
                       "|" + (d.IsOneButton() ? "one" : "two"));
        d.PressCancel();
    };
    ConfirmDialog::Show("Update the client", Note("store"), Note("quit"), "Btn_Ok", "Btn_Cancel",
                        "Update");
    EXPECT_THAT(seen, ElementsAre("Update|Update the client|shown|two"));
    EXPECT_THAT(journal, ElementsAre("quit:closed"));
}

TEST_F(ConfirmDialogTest, WithoutADialogTheStaticsDoNothing) {
    int shown = 0;
    ConfirmDialog::onShown = [&](ConfirmDialog&) { ++shown; };
    // A handle, unlike the raw pointers in the fixture, can be asked later whether its object
    // still exists.
    engine::Handle<engine::SceneObject> go(dialogGo);
    // Destroy clears instance at once, but the object itself goes only when a frame runs. Until
    // then dialog may still be read, as the visible() check below does; after Frames(1) it must
    // not be touched.
    ConfirmDialog::Destroy();
    EXPECT_FALSE(ConfirmDialog::instance);
    ConfirmDialog::Show("nobody sees this", Note("a"));
    ConfirmDialog::Close();
    // A second Destroy finds no instance and has to be harmless.
    ConfirmDialog::Destroy();
    EXPECT_EQ(shown, 0);
    EXPECT_FALSE(dialog->visible());
    world.Frames(1);
    EXPECT_FALSE(go);
    ConfirmDialog::Show("still nobody");
    EXPECT_EQ(shown, 0);
    EXPECT_TRUE(journal.empty());
}

TEST_F(ConfirmDialogTest, ASceneFileWiresTheDialogThroughItsFields) {
    // The fixture's dialog has to go first so that the one from the template can become the
    // instance. The frame completes its removal.
    ConfirmDialog::Destroy();
    world.Frames(1);
    // The OK group starts at (-100, -50, 0), so finding it at the origin after a one-button Show
    // proves that the dialog moved it through its buttonOKGO field.
    auto tmpl = engine::ObjectTemplate::Parse(R"({"name": "Dialog", "components": [
        {"type": "ConfirmDialog", "fields": {
            "view": {"$ref": "Dialog/Panel"},
            "textMessage": {"$ref": "Dialog/Panel/Msg"}, "textTitle": {"$ref": "Dialog/Panel/Title"},
            "buttonOK": {"$ref": "Dialog/Panel/OkGroup/Holder/Ok"},
            "buttonCancel": {"$ref": "Dialog/Panel/CancelGroup/Holder/Cancel"},
            "buttonClose": {"$ref": "Dialog/Panel/Close"},
            "lb_ButtonOK": {"$ref": "Dialog/Panel/OkGroup/Holder/Ok/Label"},
            "lb_ButtonCancel": {"$ref": "Dialog/Panel/CancelGroup/Holder/Cancel/Label"},
            "buttonOKGO": {"$ref": "Dialog/Panel/OkGroup"},
            "buttonCancelGO": {"$ref": "Dialog/Panel/CancelGroup"}}}],
      "children": [{"name": "Panel", "children": [
          {"name": "Msg", "components": [{"type": "UILabel"}]},
          {"name": "Title", "components": [{"type": "UILabel"}]},
          {"name": "Close", "components": [{"type": "UIButton"}]},
          {"name": "OkGroup", "transform": {"position": [-100, -50, 0]}, "children": [{"name": "Holder",
              "children": [{"name": "Ok", "components": [{"type": "UIButton"}],
                            "children": [{"name": "Label", "components": [{"type": "UILabel"}]}]}]}]},
          {"name": "CancelGroup", "children": [{"name": "Holder",
              "children": [{"name": "Cancel", "components": [{"type": "UIButton"}],
                            "children": [{"name": "Label", "components": [{"type": "UILabel"}]}]}]}]}]}]})",
                                              "Dialog.json");
    ASSERT_TRUE(tmpl.IsOk()) << tmpl.Error();
    shell::UIWidgetComponents::Register();
    engine::SceneObject* go = engine::Object::Instantiate(**tmpl, &root->GetTransform());
    ASSERT_NE(go, nullptr);
    // The old pointer is dead after the frame above, and Note reads this member when an action
    // runs.
    dialog = go->GetComponent<ConfirmDialog>();
    EXPECT_EQ(ConfirmDialog::instance.Get(), dialog);
    EXPECT_FALSE(dialog->visible());
    ConfirmDialog::Show("From the scene", Note("a"));
    EXPECT_EQ(go->GetTransform().Find("Panel/Msg")->Owner().GetComponent<toolkit::UILabel>()->text,
              "From the scene");
    EXPECT_EQ(go->GetTransform().Find("Panel/OkGroup")->LocalPosition(), engine::Vector3(0, 0, 0));
    EXPECT_FALSE(go->GetTransform().Find("Panel/CancelGroup")->Owner().ActiveSelf());
    // Clicks the button object instead of calling PressOK, so the dialog must have attached itself
    // to the button that the field names.
    EXPECT_TRUE(
        toolkit::UICamera::Click(&go->GetTransform().Find("Panel/OkGroup/Holder/Ok")->Owner()));
    EXPECT_THAT(journal, ElementsAre("a:closed"));
}

TEST_F(ConfirmDialogTest, ADialogThatIsItsOwnViewHidesItselfAndStillAnswersTheBackKey) {
    ConfirmDialog::Destroy();
    auto* go = engine::SceneObject::Create("Bare");
    // The object is inactive while the component is added, so view can be set before the dialog
    // starts up. Activating it then registers the dialog and at once hides its view, which here is
    // the same object.
    go->SetActive(false);
    auto* bare = go->AddComponent<ConfirmDialog>();
    bare->view = engine::Handle<engine::SceneObject>(go);
    go->SetActive(true);
    EXPECT_EQ(ConfirmDialog::instance.Get(), bare);
    EXPECT_FALSE(go->ActiveSelf());
    dialog = bare;
    ConfirmDialog::Show("No buttons at all", Note("a"), Note("b"));
    EXPECT_TRUE(go->ActiveSelf());
    // There is no OK button to press, so this returns false. The dialog stays open for the back
    // key, which needs no button and runs the second action.
    EXPECT_FALSE(bare->PressOK());
    Back();
    EXPECT_THAT(journal, ElementsAre("b:closed"));
    EXPECT_FALSE(go->ActiveSelf());
}

TEST_F(ConfirmDialogTest, ScriptsShowAndCloseTheDialog) {
    bridge::LuaState& lua = world.StartLua();
    // The first Show has no OK action but does have a cancel one, which is enough to get a working
    // Cancel button. The second has only an OK action, so it is a one-button dialog, and the nil
    // caption falls back to "cancel".
    lua.DoString(R"(
        answers = {}
        ConfirmDialog.Show("From Lua", nil, function() answers[#answers + 1] = "cancel" end)
        shown = ConfirmDialog.instance.visible
        ConfirmDialog.instance.buttonCancel:OnClick()
        hidden = not ConfirmDialog.instance.visible
        ConfirmDialog.Show("Again", function() answers[#answers + 1] = "ok" end, nil, "Fine", nil, "Note")
    )");
    EXPECT_TRUE(lua.Get<bool>("shown"));
    EXPECT_TRUE(lua.Get<bool>("hidden"));
    EXPECT_EQ(dialog->title(), "Note");
    EXPECT_EQ(dialog->okCaption(), "Fine");
    EXPECT_EQ(dialog->cancelCaption(), "cancel");
    EXPECT_TRUE(dialog->IsOneButton());
    dialog->PressOK();
    EXPECT_EQ(lua.Get<std::vector<std::string>>("answers"),
              (std::vector<std::string>{"cancel", "ok"}));
    lua.DoString("ConfirmDialog.Close() ConfirmDialog.Destroy()");
    // instance is already empty although no frame has run since Destroy, so the script below can
    // build a new dialog straight away.
    EXPECT_FALSE(ConfirmDialog::instance);
    lua.DoString(R"(
        local go = ConfirmDialog.CreateDefault(GameObject.Find("init/RootUIContainer"))
        rebuilt = go.name
        ConfirmDialog.Show("Rebuilt")
    )");
    EXPECT_EQ(lua.Get<std::string>("rebuilt"), "ConfirmDialog");
    // Read through instance, because dialog still points at the destroyed one.
    ASSERT_TRUE(ConfirmDialog::instance);
    EXPECT_EQ(ConfirmDialog::instance->message(), "Rebuilt");
}

}  // namespace
