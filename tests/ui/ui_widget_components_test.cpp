// The widgets' serialized fields: templates set them, copies keep them, and the data holders
// are what the scripts read and write.

#include "ui/widgets/ui_widget_components.h"

#include <gtest/gtest.h>

#include "engine/object_template.h"
#include "engine/scene_object.h"
#include "scripting/scripting_fixture.h"
#include "ui/widgets/map_element_id.h"
#include "ui/widgets/ui_effect.h"
#include "ui/widgets/ui_event.h"
#include "ui/widgets/ui_param.h"
#include "ui/widgets/widget_ui_base.h"

namespace {

class UIWidgetComponentsTest : public ::testing::Test {
  protected:
    UIWidgetComponentsTest() { shell::UIWidgetComponents::Register(); }
    scriptingtest::World world;
};

TEST_F(UIWidgetComponentsTest, TemplatesSetTheFieldsAndCopiesKeepThem) {
    auto tmpl = engine::ObjectTemplate::Parse(R"({"name": "Tile", "components": [
        {"type": "UIParam", "fields": {"param": "castle"}},
        {"type": "MapElementId", "fields": {"Eid": 40213}},
        {"type": "UIEvent", "fields": {"eventName": "tap_tile", "eventTag": "north"}},
        {"type": "UIEffect", "fields": {"order": 5}},
        {"type": "WidgetUIBase", "fields": {"templatePath": "ui/Tile"}}]})",
                                              "Tile.json");
    ASSERT_TRUE(tmpl.IsOk()) << tmpl.Error();
    engine::SceneObject* original = engine::Object::Instantiate(**tmpl);
    ASSERT_NE(original, nullptr);
    engine::SceneObject* copy = engine::Object::Instantiate(*original);
    ASSERT_NE(copy, nullptr);
    for (engine::SceneObject* go : {original, copy}) {
        EXPECT_EQ(go->GetComponent<shell::UIParam>()->param, "castle");
        EXPECT_EQ(go->GetComponent<shell::MapElementId>()->Eid, 40213);
        EXPECT_EQ(go->GetComponent<shell::UIEvent>()->eventName, "tap_tile");
        EXPECT_EQ(go->GetComponent<shell::UIEvent>()->eventTag, "north");
        EXPECT_EQ(go->GetComponent<shell::UIEffect>()->order, 5);
        EXPECT_EQ(go->GetComponent<shell::WidgetUIBase>()->templatePath, "ui/Tile");
    }
}

TEST_F(UIWidgetComponentsTest, AnUnknownFieldFailsTheTemplate) {
    scriptingtest::LogLines log;
    auto tmpl = engine::ObjectTemplate::Parse(
        R"({"name": "Tile", "components": [{"type": "MapElementId", "fields": {"eid": 1}}]})",
        "Tile.json");
    ASSERT_TRUE(tmpl.IsOk());
    EXPECT_EQ(engine::Object::Instantiate(**tmpl), nullptr);
    EXPECT_TRUE(log.Has(engine::LogType::Error, "eid"));
}

TEST_F(UIWidgetComponentsTest, ScriptsReadAndWriteTheDataHolders) {
    bridge::LuaState& lua = world.StartLua();
    auto* go = engine::SceneObject::Create("Tile");
    go->AddComponent<shell::MapElementId>()->Eid = 9;
    go->AddComponent<shell::UIParam>()->param = "farm";
    lua.Set("go", go);
    lua.DoString(R"(
        local id = go:GetComponent("MapElementId")
        before = id.Eid
        id.Eid = before + 1
        local p = go:GetComponent("UIParam")
        param = p.param
        p.param = "mine"
    )");
    EXPECT_EQ(lua.Get<int>("before"), 9);
    EXPECT_EQ(go->GetComponent<shell::MapElementId>()->Eid, 10);
    EXPECT_EQ(lua.Get<std::string>("param"), "farm");
    EXPECT_EQ(go->GetComponent<shell::UIParam>()->param, "mine");
}

}  // namespace
