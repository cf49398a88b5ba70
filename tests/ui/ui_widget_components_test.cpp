// The widgets' serialized fields: templates set them, copies keep them, and the data holders
// are what the scripts read and write; a template of a list, a drag, a follower and spaced
// letters carries their settings and the objects they name.

#include "ui/widgets/ui_widget_components.h"

#include <gtest/gtest.h>

#include "engine/camera.h"
#include "engine/object_template.h"
#include "engine/rect_transform.h"
#include "engine/scene_object.h"
#include "scripting/scripting_components.h"
#include "scripting/scripting_fixture.h"
#include "toolkit/toolkit_test_world.h"
#include "ui/follow/follow_components.h"
#include "ui/follow/text_spacing.h"
#include "ui/follow/ui_follow_target.h"
#include "ui/lists/list_components.h"
#include "ui/lists/wrap_scroll_view.h"
#include "ui/touch/touch_components.h"
#include "ui/touch/ui_can_drag.h"
#include "ui/widgets/map_element_id.h"
#include "ui/widgets/ui_effect.h"
#include "ui/widgets/ui_event.h"
#include "ui/widgets/ui_param.h"
#include "ui/widgets/widget_ui_base.h"

namespace {

// Checks that the fields of the widget components survive the ways they are set: from a JSON
// template, through a copy of a live object, and from Lua. The fixture registers the widget types
// for the smaller tests. The last test builds its own toolkit world instead and registers the
// list, touch and follow types as well, because its template mixes them and links its objects by
// reference.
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
    // Copies the live object, not the template, so the values have to be carried over from the
    // components themselves.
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
    // Field names are case-sensitive: the component has "Eid", so "eid" is unknown to it.
    auto tmpl = engine::ObjectTemplate::Parse(
        R"({"name": "Tile", "components": [{"type": "MapElementId", "fields": {"eid": 1}}]})",
        "Tile.json");
    // Parsing accepts the template; the field name is only checked when an object is made from it.
    // The whole object is then refused, and the log names the field.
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
    // The script works on the component itself and not on a copy: it reads 9, writes 10, and the
    // C++ side then sees 10.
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

TEST(UIComponentTemplates, AListADragAFollowerAndSpacedLettersKeepTheirFieldsAndReferences) {
    // The screen has the same 300 by 400 size as the clip region in the template below.
    toolkittest::ToolkitWorld w(300, 400);
    // The engine's classes (Camera, Text) with the shell's.
    shell::ScriptingComponents::Register();
    shell::ListComponents::Register();
    shell::TouchComponents::Register();
    shell::FollowComponents::Register();
    // A "$ref" is a path that starts with the root's own name, such as "Shop/Icon/Image". The
    // field's type decides what it yields: the object itself for ItemRenderer, a transform for the
    // drag and follow targets, a component for the two cameras.
    auto tmpl = engine::ObjectTemplate::Parse(R"({"name": "Shop", "components": [
        {"type": "UIPanel", "fields": {"clipping": 3, "baseClipRegion": [0, 0, 300, 400]}},
        {"type": "WrapScrollView", "fields": {"ItemRenderer": {"$ref": "Shop/Cell"},
            "movement": 1, "calcCellByPanelSize": false, "cellCountPerGrid": 2, "cellWidth": 80,
            "cellHeight": 50, "IsCacheItemCell": true, "IsInitPosBottom": false,
            "_rendererCacheOffsetCount": 1}}],
      "children": [
        {"name": "Cell", "active": false, "components": [
            {"type": "UISprite", "fields": {"width": 80, "height": 50}}]},
        {"name": "Icon", "rect": {"sizeDelta": [32, 32]}, "components": [
            {"type": "UICanDrag", "fields": {"target": {"$ref": "Shop/Icon/Image"}}}],
          "children": [{"name": "Image", "rect": {"sizeDelta": [16, 16]}}]},
        {"name": "Hero", "transform": {"position": [0, 0, 10]}},
        {"name": "GameCamera", "components": [{"type": "Camera"}]},
        {"name": "Eye", "components": [{"type": "UICamera"}]},
        {"name": "Name", "components": [{"type": "UIFollowTarget", "fields": {
            "target": {"$ref": "Shop/Hero"}, "gameCamera": {"$ref": "Shop/GameCamera"},
            "uiCamera": {"$ref": "Shop/Eye"}, "targetOffset": [0, 2, 0],
            "disableIfInvisible": false}}]},
        {"name": "Title", "rect": {"sizeDelta": [60, 20]}, "components": [
            {"type": "Text", "fields": {"text": "Shop"}},
            {"type": "TextSpacing", "fields": {"_textSpacing": 3}}]}]})",
                                              "Shop.json");
    ASSERT_TRUE(tmpl.IsOk()) << tmpl.Error();
    // Both trees go under the toolkit's root, so their widgets belong to its screen.
    engine::SceneObject* original = engine::Object::Instantiate(**tmpl, &w.root()->GetTransform());
    ASSERT_NE(original, nullptr);
    engine::SceneObject* copy = engine::Object::Instantiate(*original, &w.root()->GetTransform());
    ASSERT_NE(copy, nullptr);
    // The same checks run on both trees. For the copy they show that each reference leads to its
    // own child and not to the original's, as every expected object is looked up below `go`.
    for (engine::SceneObject* go : {original, copy}) {
        SCOPED_TRACE(go == original ? "instance" : "copy");
        engine::Transform& t = go->GetTransform();
        auto* list = go->GetComponent<shell::WrapScrollView>();
        ASSERT_NE(list, nullptr);
        // Find starts below the root, so its paths lack the "Shop/" that the references carry.
        EXPECT_EQ(list->ItemRenderer.Get(), &t.Find("Cell")->Owner());
        // The template gives the enum as a number: 1 is Vertical.
        EXPECT_EQ(list->movement, toolkit::UIScrollView::Movement::Vertical);
        EXPECT_FALSE(list->calcCellByPanelSize);
        EXPECT_EQ(list->cellCountPerGrid, 2);
        EXPECT_EQ(list->cellWidth, 80);
        EXPECT_EQ(list->cellHeight, 50);
        EXPECT_EQ(list->_rendererCacheOffsetCount, 1);
        auto* drag = t.Find("Icon")->Owner().GetComponent<shell::UICanDrag>();
        ASSERT_NE(drag, nullptr);
        EXPECT_EQ(drag->target.Get(), t.Find("Icon/Image"));
        auto* follow = t.Find("Name")->Owner().GetComponent<shell::UIFollowTarget>();
        ASSERT_NE(follow, nullptr);
        EXPECT_EQ(follow->target.Get(), t.Find("Hero"));
        EXPECT_EQ(follow->gameCamera.Get(),
                  t.Find("GameCamera")->Owner().GetComponent<engine::Camera>());
        EXPECT_EQ(follow->uiCamera.Get(), t.Find("Eye")->Owner().GetComponent<toolkit::UICamera>());
        EXPECT_EQ(follow->targetOffset, engine::Vector3(0, 2, 0));
        EXPECT_FALSE(follow->disableIfInvisible);
        auto* spacing = t.Find("Title")->Owner().GetComponent<shell::TextSpacing>();
        ASSERT_NE(spacing, nullptr);
        EXPECT_EQ(spacing->textSpacing(), 3);
        // The list makes its cells from the Cell it names: 400 / 50 = 8 lines, 1 more, 2 each.
        list->SetDataSize(40);
        list->RefreshList();
        // 40 items at 2 per line would need 20 lines, or 40 cells. With caching on, just the 9
        // kept lines get cells.
        EXPECT_EQ(list->CacheItemList().size(), 18u);
        // The width of 80 comes from the sprite on Cell, so it shows that the cells are made from
        // that object.
        for (engine::SceneObject* cell : list->CacheItemList())
            EXPECT_EQ(cell->GetComponent<toolkit::UISprite>()->width(), 80);
    }
    // Lets both trees live through two frames with the list, the follower and the letter spacing
    // in place; nothing is compared afterwards.
    w.ui().Frames(2);
}

}  // namespace
