// UIEvent hands a click on its object to the Lua global "CSCall_LuaEventHandler" with its
// name and tag; without a VM nothing happens, and a script error reaches the caller.

#include "ui/widgets/ui_event.h"

#include <gtest/gtest.h>

#include "engine/scene_object.h"
#include "scripting/scripting_fixture.h"
#include "toolkit/ui_camera.h"

namespace {

// Each test starts with a button object carrying an event with a name and a tag, and no Lua VM
// until the test starts one. Handlers defined in Lua record what they receive, and the tests
// trigger them by a toolkit click or by calling the event directly.
class UIEventTest : public ::testing::Test {
  protected:
    UIEventTest() {
        go = engine::SceneObject::Create("ShopButton");
        event = go->AddComponent<shell::UIEvent>();
        event->eventName = "open_shop";
        event->eventTag = "7";
    }
    scriptingtest::World world;
    engine::SceneObject* go = nullptr;
    shell::UIEvent* event = nullptr;
};

TEST_F(UIEventTest, AClickReachesTheLuaHandlerWithNameAndTag) {
    bridge::LuaState& lua = world.StartLua();
    lua.DoString(R"(
        got = {}
        function CSCall_LuaEventHandler(name, tag) got[#got + 1] = name .. "/" .. tag end
    )");
    EXPECT_TRUE(toolkit::UICamera::Click(go));
    // The tag is read when the event fires, so the second entry carries the new one.
    event->eventTag = "8";
    event->OnUIEvent();
    EXPECT_EQ(lua.Get<std::vector<std::string>>("got"),
              (std::vector<std::string>{"open_shop/7", "open_shop/8"}));

    event->SetEnabled(false);
    // A disabled event ignores the click, so the count stays at the two entries from before.
    toolkit::UICamera::Click(go);
    EXPECT_EQ(lua.Get<std::vector<std::string>>("got").size(), 2u);
}

TEST_F(UIEventTest, WithoutAVmNothingHappens) {
    EXPECT_NO_THROW(event->OnUIEvent());
    bridge::LuaState& lua = world.StartLua();
    lua.DoString("calls = 0 function CSCall_LuaEventHandler() calls = calls + 1 end");
    // The first call ran before any VM existed; this covers one that was started and then
    // destroyed. The counter went with it, so only the absence of an exception can be checked.
    world.manager().DestroyLua();
    EXPECT_NO_THROW(toolkit::UICamera::Click(go));
}

TEST_F(UIEventTest, AScriptErrorPropagatesToTheCaller) {
    bridge::LuaState& lua = world.StartLua();
    lua.DoString(R"(function CSCall_LuaEventHandler(name) error("no shop for " .. name) end)");
    try {
        event->OnUIEvent();
        FAIL() << "no error";
    } catch (const bridge::LuaError& e) {
        // A substring is enough, since the message may have more around the script's own text.
        EXPECT_NE(std::string(e.what()).find("no shop for open_shop"), std::string::npos)
            << e.what();
    }
}

TEST_F(UIEventTest, ScriptsSetTheNameAndTag) {
    bridge::LuaState& lua = world.StartLua();
    lua.Set("ev", event);
    lua.DoString(R"(
        function CSCall_LuaEventHandler(name, tag) last = name .. ":" .. tag end
        ev.eventName = "close"
        ev.eventTag = "x"
        ev:OnUIEvent()
    )");
    EXPECT_EQ(lua.Get<std::string>("last"), "close:x");
}

}  // namespace
