// Sprites, labels and textures: their fields come from templates (alpha kept within 0..1, also
// through the colour), survive copies, reject values of the wrong type, and are what the scripts
// read and write (the progress bar too).

#include "toolkit/ui_widget.h"

#include <gtest/gtest.h>

#include "engine/log.h"
#include "engine/object_template.h"
#include "engine/scene_object.h"
#include "engine/texture2d.h"
#include "scripting/scripting_fixture.h"
#include "toolkit/toolkit_components.h"
#include "toolkit/ui_label.h"
#include "toolkit/ui_progress_bar.h"
#include "toolkit/ui_sprite.h"
#include "toolkit/ui_texture.h"

namespace {

using engine::Color;

// The fixture registers the toolkit components and turns JSON into live objects through Build. The
// tests then reach the same widget state by three routes: setters called from code, template
// fields, and a Lua script that works on components created in C++. Copies are made from live
// objects, so they are checked for run-time changes as well as template values.
class UIWidgetTest : public ::testing::Test {
  protected:
    UIWidgetTest() { toolkit::ToolkitComponents::Register(); }
    // Returns null in two cases. A parse error also records a test failure, while a null from
    // Instantiate is passed on silently, so a test that expects null passes only if the JSON
    // parsed and instantiation refused it. ADD_FAILURE is used because the fatal ASSERT macros
    // cannot appear in a function that returns a value.
    engine::SceneObject* Build(const char* json) {
        auto tmpl = engine::ObjectTemplate::Parse(json, "Widgets.json");
        if (!tmpl.IsOk()) {
            ADD_FAILURE() << tmpl.Error();
            return nullptr;
        }
        return engine::Object::Instantiate(**tmpl);
    }
    // As a member it is built before the constructor body registers the components, and it lasts
    // until the test body has ended.
    scriptingtest::World world;
};

TEST_F(UIWidgetTest, AlphaStaysWithinZeroToOne) {
    auto* sprite = engine::SceneObject::Create("Logo")->AddComponent<toolkit::UISprite>();
    EXPECT_EQ(sprite->alpha(), 1.0f);
    const struct {
        float in;
        float out;
    } cases[] = {{0.5f, 0.5f}, {0.0f, 0.0f}, {-1.0f, 0.0f}, {3.0f, 1.0f}};
    for (const auto& c : cases) {
        sprite->SetAlpha(c.in);
        EXPECT_EQ(sprite->alpha(), c.out) << c.in;
        // The same input goes in through the colour's fourth component: -1 must come back as 0
        // with red, green and blue unchanged.
        sprite->SetColor(Color(0.1f, 0.2f, 0.3f, c.in));
        EXPECT_EQ(sprite->color(), Color(0.1f, 0.2f, 0.3f, c.out)) << c.in;
    }
}

TEST_F(UIWidgetTest, TemplatesCarrySpritesAndLabelsAndCopiesKeepThem) {
    // Logo's three-number colour and its separate alpha must combine to (1, 0, 0, 0.25), while
    // Tip's fourth colour number, 2, must come back as alpha 1.
    engine::SceneObject* go = Build(R"({"name": "Loading", "children": [
        {"name": "Logo", "components": [{"type": "UISprite",
            "fields": {"spriteName": "en_cover_cover_logo", "color": [1, 0, 0], "alpha": 0.25}}]},
        {"name": "Tip", "components": [{"type": "UILabel",
            "fields": {"text": "Checking", "color": [0, 1, 0, 2]}}]},
        {"name": "Back", "components": [{"type": "UITexture"}]}]})");
    ASSERT_NE(go, nullptr);
    // A texture made at run time, as scripts make theirs.
    engine::Texture2D white("white", 2, 2);
    go->GetComponentInChildren<toolkit::UITexture>()->SetMainTexture(&white);
    auto* sprite = go->GetComponentInChildren<toolkit::UISprite>();
    auto* label = go->GetComponentInChildren<toolkit::UILabel>();
    ASSERT_TRUE(sprite && label);
    EXPECT_EQ(sprite->spriteName, "en_cover_cover_logo");
    EXPECT_EQ(sprite->color(), Color(1, 0, 0, 0.25f));
    EXPECT_EQ(label->text, "Checking");
    EXPECT_EQ(label->color(), Color(0, 1, 0, 1));

    engine::SceneObject* copy = engine::Object::Instantiate(*go);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->GetComponentInChildren<toolkit::UISprite>()->spriteName, "en_cover_cover_logo");
    EXPECT_EQ(copy->GetComponentInChildren<toolkit::UISprite>()->alpha(), 0.25f);
    EXPECT_EQ(copy->GetComponentInChildren<toolkit::UILabel>()->text, "Checking");
    // Comparing addresses requires the copy to refer to the same texture, not to a duplicate of
    // it.
    EXPECT_EQ(copy->GetComponentInChildren<toolkit::UITexture>()->mainTexture(), &white);
}

TEST_F(UIWidgetTest, AFieldOfTheWrongTypeFailsTheWholeTemplate) {
    // Declared ahead of the first Build so that it exists when the error is logged.
    scriptingtest::LogLines log;
    EXPECT_EQ(
        Build(R"({"name": "Bad", "components": [{"type": "UILabel", "fields": {"text": 5}}]})"),
        nullptr);
    EXPECT_TRUE(log.Has(engine::LogType::Error, "expected a string"));
    EXPECT_EQ(
        Build(R"({"name": "Bad", "components": [{"type": "UISprite", "fields": {"alpha": "x"}}]})"),
        nullptr);
}

TEST_F(UIWidgetTest, ScriptsReadAndWriteTheWidgets) {
    bridge::LuaState& lua = world.StartLua();
    auto* go = engine::SceneObject::Create("Loading");
    auto* sprite = go->AddComponent<toolkit::UISprite>();
    go->AddComponent<toolkit::UILabel>()->text = "before";
    auto* bar = go->AddComponent<toolkit::UIProgressBar>();
    lua.Set("go", go);
    // The results seen, alpha and barValue are left global because the C++ side reads them by name
    // once the chunk has ended, when its locals are gone. Writing 4 to alpha and 2 to value must
    // give 1 for both.
    lua.DoString(R"(
        local sprite = go:GetComponent("UISprite")
        sprite.spriteName = "fr_cover_cover_logo"
        sprite.alpha = 4
        local label = go:GetComponent("UILabel")
        seen = label.text
        label.text = "after"
        label.color = Color.new(0, 0, 1, 0.5)
        alpha = label.alpha
        local bar = go:GetComponent("UIProgressBar")
        bar.value = 2
        barValue = bar.value
    )");
    EXPECT_EQ(sprite->spriteName, "fr_cover_cover_logo");
    EXPECT_EQ(sprite->alpha(), 1.0f);
    EXPECT_EQ(lua.Get<std::string>("seen"), "before");
    EXPECT_EQ(go->GetComponent<toolkit::UILabel>()->text, "after");
    EXPECT_EQ(lua.Get<double>("alpha"), 0.5);
    EXPECT_EQ(bar->value(), 1.0f);
    EXPECT_EQ(lua.Get<double>("barValue"), 1.0);
}

}  // namespace
