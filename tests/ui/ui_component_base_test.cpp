// The composite widget base: its hooks run in a fixed order, children come from templates
// (built-in by path, or given) with the layer and template path handed down, and `visible`
// remembers what it was told whatever the hierarchy above does.

#include "ui/widgets/ui_component_base.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "engine/component_registry.h"
#include "engine/log.h"
#include "engine/object_template.h"
#include "engine/scene_object.h"
#include "scripting/scripting_fixture.h"
#include "ui/widgets/ui_widget_components.h"
#include "ui/widgets/widget_ui_base.h"

namespace {

using ::testing::ElementsAre;

// Drives the widget base through a subclass that writes the name of each hook it gets into one
// global list, which tests compare with the expected order. The fixture registers that subclass as
// a component type and puts a template carrying it into the world's package directory, so children
// made by path, from a parsed template or by a script journal their hooks too. The list outlives a
// single test, so it is emptied for each one and again once a widget is set up.
std::vector<std::string> g_hooks;

// Journals every hook it gets.
class Probe : public shell::WidgetUIBase {
  public:
    // The base version runs first, so the name is written after whatever it does. The other three
    // hooks replace the base versions without calling them.
    void CreateChildren() override {
        WidgetUIBase::CreateChildren();
        g_hooks.push_back("CreateChildren");
    }
    void CreateChildrenComplete() override { g_hooks.push_back("CreateChildrenComplete"); }
    void LayoutChildren() override { g_hooks.push_back("LayoutChildren"); }
    void LayoutChildrenStart() override { g_hooks.push_back("LayoutChildrenStart"); }
};

// The root names no layer and starts on 0, while Icon asks for 3, so a layer that was handed down
// can be told from one left alone.
constexpr const char* kItem = R"({"name": "Item", "components": [{"type": "UIProbe"}],
    "children": [{"name": "Icon", "layer": 3}]})";

class UIComponentBaseTest : public ::testing::Test {
  protected:
    // `world` is a member, so it is already built when this body asks it for the package
    // directory. The file's place below resources, without its extension, is the path "ui/Item"
    // that the tests pass.
    UIComponentBaseTest() {
        shell::UIWidgetComponents::Register();
        engine::ComponentRegistry::Instance()
            .Register<Probe>("UIProbe")
            .Base<shell::WidgetUIBase>();
        g_hooks.clear();
        testsupport::WriteFile(world.PackageDir() / "resources" / "ui" / "Item.json", kItem);
    }
    // A widget on an object of layer 5 that already has a child on layer 0.
    Probe* MakeWidget(std::string templatePath = {}) {
        auto* go = engine::SceneObject::Create("Panel");
        go->SetLayer(5);
        engine::SceneObject::Create("Old")->GetTransform().SetParent(&go->GetTransform(), false);
        auto* w = go->AddComponent<Probe>();
        w->templatePath = std::move(templatePath);
        // Drops the hooks that AddComponent has just run for the panel itself, so later entries
        // come from added children.
        g_hooks.clear();
        return w;
    }
    scriptingtest::World world;
};

TEST_F(UIComponentBaseTest, CreationHooksRunInOrderAndLayoutStartOnTheFirstFrame) {
    auto* go = engine::SceneObject::Create("Panel");
    go->AddComponent<Probe>();
    EXPECT_THAT(g_hooks, ElementsAre("CreateChildren", "CreateChildrenComplete", "LayoutChildren"));
    // Two frames, yet LayoutChildrenStart is expected once: the second frame must not repeat it.
    world.Frames(2);
    EXPECT_THAT(g_hooks, ElementsAre("CreateChildren", "CreateChildrenComplete", "LayoutChildren",
                                     "LayoutChildrenStart"));
}

TEST_F(UIComponentBaseTest, AddChildByPathUsesTheBuiltInTemplateAndHandsDownLayerAndPath) {
    Probe* w = MakeWidget("ui/Parent");
    engine::SceneObject* child = w->AddChild("ui/Item");
    ASSERT_NE(child, nullptr);
    EXPECT_EQ(child->Name(), "Item(Clone)");
    EXPECT_EQ(child->GetTransform().Parent(), &w->GetTransform());
    EXPECT_EQ(child->GetComponent<Probe>()->templatePath, "ui/Item");
    // These are the child's hooks, run inside AddChild. LayoutChildrenStart is absent because no
    // frame has passed.
    EXPECT_THAT(g_hooks, ElementsAre("CreateChildren", "CreateChildrenComplete", "LayoutChildren"));
    // Old was on 0 and Icon on 3, so the panel's 5 reaches the whole subtree, including children
    // that were there before the call.
    for (const char* path : {"Old", "Item(Clone)", "Item(Clone)/Icon"})
        EXPECT_EQ(w->GetTransform().Find(path)->Owner().Layer(), 5) << path;
}

TEST_F(UIComponentBaseTest, AddChildOfAGivenTemplateHandsDownThisWidgetsPath) {
    Probe* w = MakeWidget("ui/Parent");
    auto tmpl = engine::ObjectTemplate::Parse(kItem, "Item.json");
    ASSERT_TRUE(tmpl.IsOk());
    engine::SceneObject* child = w->AddChild(**tmpl);
    ASSERT_NE(child, nullptr);
    // A template handed over as an object comes without a path, so the child gets the path of the
    // widget that added it.
    EXPECT_EQ(child->GetComponent<Probe>()->templatePath, "ui/Parent");
    EXPECT_EQ(child->GetTransform().Find("Icon")->Owner().Layer(), 5);
}

TEST_F(UIComponentBaseTest, AddChildToObjNeitherChangesLayersNorSetsAPath) {
    Probe* w = MakeWidget("ui/Parent");
    auto* holder = engine::SceneObject::Create("Holder");
    holder->SetLayer(7);
    engine::SceneObject* child = shell::UIComponentBase::AddChildToObj(holder, "ui/Item");
    ASSERT_NE(child, nullptr);
    EXPECT_EQ(child->GetTransform().Parent(), &holder->GetTransform());
    EXPECT_EQ(child->Layer(), 0);
    EXPECT_EQ(child->GetTransform().Find("Icon")->Owner().Layer(), 3);
    EXPECT_EQ(child->GetComponent<Probe>()->templatePath, "");
    // The one child is Old: the static call leaves this unrelated widget alone.
    EXPECT_EQ(w->GetTransform().ChildCount(), 1u);
}

TEST_F(UIComponentBaseTest, AMissingTemplateAddsNothingAndSaysWhy) {
    scriptingtest::LogLines log;
    Probe* w = MakeWidget();
    EXPECT_EQ(w->AddChild("ui/Nope"), nullptr);
    EXPECT_EQ(shell::UIComponentBase::AddChildToObj(&w->Owner(), "ui/Nope"), nullptr);
    EXPECT_EQ(w->GetTransform().ChildCount(), 1u);
    EXPECT_TRUE(log.Has(engine::LogType::Error, "ui/Nope"));
}

TEST_F(UIComponentBaseTest, RemoveFromParentDestroysTheObjectAtTheEndOfTheFrame) {
    Probe* w = MakeWidget();
    // The handle turns false once its object is destroyed, where a raw pointer would dangle.
    engine::Handle<engine::SceneObject> go(&w->Owner());
    w->RemoveFromParent();
    EXPECT_TRUE(go);
    world.Frames(1);
    EXPECT_FALSE(go);
}

TEST_F(UIComponentBaseTest, VisibleIsTheStoredFlagWhateverTheParentsDo) {
    auto* parent = engine::SceneObject::Create("Screen");
    Probe* w = MakeWidget();
    w->GetTransform().SetParent(&parent->GetTransform(), false);
    EXPECT_TRUE(w->visible());

    w->SetVisible(false);
    EXPECT_FALSE(w->Owner().ActiveSelf());
    // Switching the parent off and on must not bring back a child that was hidden itself.
    parent->SetActive(false);
    parent->SetActive(true);
    EXPECT_FALSE(w->visible());
    EXPECT_FALSE(w->Owner().ActiveSelf());

    w->SetVisible(true);
    EXPECT_TRUE(w->Owner().ActiveInHierarchy());
    parent->SetActive(false);
    EXPECT_TRUE(w->visible());
    EXPECT_FALSE(w->Owner().ActiveInHierarchy());
}

TEST_F(UIComponentBaseTest, ScriptsAddChildrenSwitchVisibilityAndRemove) {
    bridge::LuaState& lua = world.StartLua();
    Probe* w = MakeWidget("ui/Parent");
    lua.Set("w", static_cast<shell::UIComponentBase*>(w));
    // AddChild takes a path or an object here. The object passed second carries "ui/Item" as its
    // path, but its copy must end up with this widget's "ui/Parent".
    lua.DoString(R"(
        local byPath = w:AddChild("ui/Item")
        pathName = byPath.name
        local copy = w:AddChild(byPath)
        copyPath = copy:GetComponent("UIProbe").templatePath
        w.visible = false
        seen = w.visible
    )");
    EXPECT_EQ(lua.Get<std::string>("pathName"), "Item(Clone)");
    EXPECT_EQ(lua.Get<std::string>("copyPath"), "ui/Parent");
    EXPECT_FALSE(lua.Get<bool>("seen"));
    EXPECT_FALSE(w->Owner().ActiveSelf());
    // Old, the child made by path and its copy.
    EXPECT_EQ(w->GetTransform().ChildCount(), 3u);
    EXPECT_THROW(lua.DoString("w:AddChild(w)"), bridge::LuaError);
    lua.DoString("w:RemoveFromParent()");
    // Taking the handle after the removal still works, because the object lives until the frame
    // ends.
    engine::Handle<engine::SceneObject> go(&w->Owner());
    world.Frames(1);
    EXPECT_FALSE(go);
}

}  // namespace
