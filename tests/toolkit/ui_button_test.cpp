// The toolkit's click pieces: a button runs its whole click list in order while enabled, an
// event listener has one click handler, and a simulated click reaches both.

#include "toolkit/ui_button.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "engine/runtime.h"
#include "engine/scene_object.h"
#include "toolkit/event_delegate.h"
#include "toolkit/ui_camera.h"
#include "toolkit/ui_event_listener.h"

namespace {

using ::testing::ElementsAre;

// Sends simulated clicks to scene objects and checks which callbacks ran, and in what order,
// through a journal of strings. Note builds a delegate that appends its text to the journal, so an
// expected list such as "a", "b" is the order of the calls. The tests fill a button's click list
// or a listener's single handler, click the object directly or by a message to its name, and then
// read the journal. The delegates point back at the fixture, so they must not run after it is
// gone.
class ToolkitClickTest : public ::testing::Test {
  protected:
    engine::Runtime runtime;
    std::vector<std::string> journal;
    toolkit::EventDelegate Note(std::string s, bool oneShot = false) {
        return toolkit::EventDelegate([this, s] { journal.push_back(s); }, oneShot);
    }
};

TEST_F(ToolkitClickTest, AButtonRunsItsClickListInOrder) {
    auto* go = engine::SceneObject::Create("Button");
    auto* button = go->AddComponent<toolkit::UIButton>();
    // The third entry is a delegate made without a callback: the click has to pass over it and
    // still count as taken.
    button->onClick = {Note("a"), Note("b"), toolkit::EventDelegate()};
    EXPECT_TRUE(toolkit::UICamera::Click(go));
    EXPECT_THAT(journal, ElementsAre("a", "b"));
}

TEST_F(ToolkitClickTest, ADisabledButtonOrAnInactiveObjectTakesNoClick) {
    auto* go = engine::SceneObject::Create("Button");
    auto* button = go->AddComponent<toolkit::UIButton>();
    button->onClick = {Note("a")};
    button->SetIsEnabled(false);
    toolkit::UICamera::Click(go);
    EXPECT_TRUE(journal.empty());
    button->SetIsEnabled(true);
    go->SetActive(false);
    // An inactive object refuses the click even though its button is enabled again, so the two
    // switches are tested apart.
    EXPECT_FALSE(toolkit::UICamera::Click(go));
    EXPECT_TRUE(journal.empty());
    go->SetActive(true);
    toolkit::UICamera::Click(go);
    EXPECT_THAT(journal, ElementsAre("a"));
}

TEST_F(ToolkitClickTest, OneShotDelegatesRunOnce) {
    auto* go = engine::SceneObject::Create("Button");
    auto* button = go->AddComponent<toolkit::UIButton>();
    button->onClick = {Note("once", true), Note("always")};
    toolkit::UICamera::Click(go);
    // The first click drops the one-shot entry from the list, so this one finds only "always" and
    // one delegate remains.
    toolkit::UICamera::Click(go);
    EXPECT_THAT(journal, ElementsAre("once", "always", "always"));
    EXPECT_EQ(button->onClick.size(), 1u);
}

TEST_F(ToolkitClickTest, ACallbackMayChangeTheListDuringTheClick) {
    auto* go = engine::SceneObject::Create("Button");
    auto* button = go->AddComponent<toolkit::UIButton>();
    // The first callback empties the very list that is being run. "second" must still run in this
    // click, so the run can't depend on the live list; the next click finds it empty and the
    // journal stays at two entries.
    button->onClick = {toolkit::EventDelegate([&] {
                           journal.push_back("first");
                           button->onClick.clear();
                       }),
                       Note("second")};
    toolkit::UICamera::Click(go);
    EXPECT_THAT(journal, ElementsAre("first", "second"));
    toolkit::UICamera::Click(go);
    EXPECT_EQ(journal.size(), 2u);
}

TEST_F(ToolkitClickTest, AnEventListenerHasOneClickHandlerGivenTheObject) {
    auto* go = engine::SceneObject::Create("Plain");
    auto* listener = toolkit::UIEventListener::Get(*go);
    // Asking again returns the listener already on the object instead of adding another.
    EXPECT_EQ(toolkit::UIEventListener::Get(*go), listener);
    engine::SceneObject* clicked = nullptr;
    listener->onClick = [&](engine::SceneObject* o) {
        journal.push_back("first");
        clicked = o;
    };
    // Assigning replaces the first handler, so "first" must not appear in the journal.
    listener->onClick = [&](engine::SceneObject* o) {
        journal.push_back("second");
        clicked = o;
    };
    toolkit::UICamera::Click(go);
    EXPECT_THAT(journal, ElementsAre("second"));
    EXPECT_EQ(clicked, go);
}

TEST_F(ToolkitClickTest, AClickOnAnObjectWithoutHandlersIsNotTaken) {
    auto* go = engine::SceneObject::Create("Nothing");
    EXPECT_FALSE(toolkit::UICamera::Click(go));
    // A null object is a valid argument and counts as a click that nobody took.
    EXPECT_FALSE(toolkit::UICamera::Click(nullptr));
}

TEST_F(ToolkitClickTest, HostMessagesClickToo) {
    auto* go = engine::SceneObject::Create("Remote");
    go->AddComponent<toolkit::UIButton>()->onClick = {Note("remote")};
    runtime.SendMessage("Remote", "OnClick", "");
    runtime.Step();
    EXPECT_THAT(journal, ElementsAre("remote"));
}

}  // namespace
