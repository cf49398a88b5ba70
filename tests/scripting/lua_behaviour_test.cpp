// Lua behaviours: making the view instance ("View.new" before ".new"), injections, life-cycle
// forwarding, clicks through a button's list or an event listener, and release on destroy.

#include "scripting/lua_behaviour.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "engine/object_template.h"
#include "scripting/list_behaviour.h"
#include "scripting/scripting_components.h"
#include "scripting/scripting_fixture.h"
#include "toolkit/ui_button.h"
#include "toolkit/ui_camera.h"
#include "toolkit/ui_event_listener.h"

namespace {

using shell::LuaBehaviour;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

// A view module that journals every call it gets into the global `calls`.
constexpr const char* kJournalView = R"(
calls = calls or {}
local function note(s) calls[#calls + 1] = s end
PanelView = {}
PanelView.__index = PanelView
function PanelView.new() return setmetatable({ kind = 'view' }, PanelView) end
function PanelView:Awake(go) self.go = go note('Awake:' .. go.name) end
function PanelView:OnShow() note('OnShow') end
function PanelView:OnStart() note('OnStart') end
function PanelView:OnHide() note('OnHide') end
function PanelView:OnDestroy() note('OnDestroy') end
function PanelView:Ping(x) note('Ping:' .. tostring(x)) end
)";

// Common ground for the tests: a scripting world whose VM is started by the constructor, before
// any test body runs. Test bodies can still add script files, because a behaviour loads its module
// when it is set up. `lua` points at the VM held by `world`, so a test that calls DestroyLua()
// must not use it or Calls() afterwards.
class LuaBehaviourTest : public ::testing::Test {
  protected:
    LuaBehaviourTest() { lua = &world.StartLua(); }
    // Reads the global `calls`, so a script must have created that table first. The journal view
    // does so when it loads; a test without that view has to set it itself.
    std::vector<std::string> Calls() { return lua->Get<std::vector<std::string>>("calls"); }
    // Gives the component its script fields before Awake() reads them. The module has to be
    // packaged before this call, since loading happens inside it. With the default arguments both
    // names stay empty.
    LuaBehaviour* AddBehaviour(engine::SceneObject& go, std::string file = {},
                               std::string cls = {}) {
        // Fields set before Awake, as a scene sets them: an inactive object, made active.
        go.SetActive(false);
        auto* b = go.AddComponent<LuaBehaviour>();
        b->LuaFilePath = std::move(file);
        b->LuaClassName = std::move(cls);
        // Awake and the first OnShow run inside this call, so the caller gets a bound component
        // back. OnStart waits for the next frame.
        go.SetActive(true);
        return b;
    }

    scriptingtest::World world;
    bridge::LuaState* lua = nullptr;
};

// The module defines both PanelView.new and Panel.new, and `kind` tells which of them made the
// instance. The PanelView functions then journal the calls, which the plain table could not do.
TEST_F(LuaBehaviourTest, TheViewClassFunctionIsTriedFirst) {
    world.PackageFile(
        "lua64/View/Panel.lua",
        std::string(kJournalView) + "Panel = { new = function() return { kind = 'plain' } end }");
    auto* go = engine::SceneObject::Create("Panel");
    LuaBehaviour* b = AddBehaviour(*go, "View/Panel", "Panel");
    ASSERT_TRUE(b->LuaObject().IsValid());
    EXPECT_EQ(b->LuaObject().Get<std::string>("kind"), "view");
    // OnStart is absent because no frame has run yet.
    EXPECT_THAT(Calls(), ElementsAre("Awake:Panel", "OnShow"));
}

// The search for PlainView.new fails first and is logged as an error, yet the fallback to
// Plain.new still succeeds. The "Create Lua Class Failed" line is kept for the case where both are
// missing. The plain instance has no Awake or OnShow, so functions an instance lacks must be
// tolerated.
TEST_F(LuaBehaviourTest, ThePlainClassFunctionIsUsedWhenThereIsNoView) {
    scriptingtest::LogLines log;
    world.PackageFile("lua64/Plain.lua",
                      "Plain = { new = function() return { kind = 'plain' } end }");
    auto* go = engine::SceneObject::Create("Plain");
    LuaBehaviour* b = AddBehaviour(*go, "Plain", "Plain");
    EXPECT_EQ(b->LuaObject().Get<std::string>("kind"), "plain");
    EXPECT_TRUE(log.Has(engine::LogType::Error, "PlainView.new"));
    EXPECT_FALSE(log.Has(engine::LogType::Error, "Create Lua Class Failed"));
}

TEST_F(LuaBehaviourTest, NoClassFunctionLeavesTheComponentUnbound) {
    scriptingtest::LogLines log;
    // Sets `calls` so that Calls() has an empty table to read at the end.
    world.PackageFile("lua64/Empty.lua", "calls = {}");
    auto* go = engine::SceneObject::Create("Empty");
    LuaBehaviour* b = AddBehaviour(*go, "Empty", "Nothing");
    EXPECT_TRUE(log.Has(engine::LogType::Error, "Create Lua Class Failed"));
    EXPECT_FALSE(b->LuaObject().IsValid());
    // From here to the destruction, each step would normally forward a moment to the instance.
    // With none bound, they must pass without a call or an exception.
    b->SetEnabled(false);
    b->SetEnabled(true);
    world.Frames(1);
    engine::Object::DestroyImmediate(go);
    EXPECT_TRUE(Calls().empty());
}

// Init() is called directly, so the loader's error comes straight back to the test. A missing
// module is thrown, unlike a missing class function, which is only logged and leaves the component
// unbound.
TEST_F(LuaBehaviourTest, AMissingModuleIsAnErrorOfTheCaller) {
    auto* go = engine::SceneObject::Create("X");
    auto* b = go->AddComponent<LuaBehaviour>();
    b->LuaFilePath = "Nowhere";
    b->LuaClassName = "Nowhere";
    EXPECT_THROW(b->Init(), bridge::LuaError);
}

// The VM is gone before the component is added, so Init() has nothing to load the script into and
// reports that by throwing.
TEST_F(LuaBehaviourTest, WithoutAVmInitFails) {
    world.manager().DestroyLua();
    auto* go = engine::SceneObject::Create("X");
    auto* b = go->AddComponent<LuaBehaviour>();
    b->LuaFilePath = "Anything";
    EXPECT_THROW(b->Init(), std::runtime_error);
}

// Follows one instance from activation to destruction. Activation gives Awake and OnShow, the
// frame gives OnStart, and switching the component off and on gives OnHide and OnShow without a
// second OnStart. Destroying an enabled component hides it first, so OnHide comes before
// OnDestroy.
TEST_F(LuaBehaviourTest, LifeCycleMomentsReachTheInstance) {
    world.PackageFile("lua64/View/Panel.lua", kJournalView);
    auto* go = engine::SceneObject::Create("Panel");
    LuaBehaviour* b = AddBehaviour(*go, "View/Panel", "Panel");
    world.Frames(1);
    b->SetEnabled(false);
    b->SetEnabled(true);
    b->CallLuaFunction("Ping");
    // Get() follows the dotted name into the `math` table. Lua's tostring keeps 14 significant
    // digits, hence 3.1415926535898 in the journal.
    b->CallLuaFunction("Ping", lua->Get<bridge::LuaRef>("math.pi"));
    // A name the instance does not have is skipped and leaves no entry in the journal.
    b->CallLuaFunction("NoSuchFunction");
    engine::Object::DestroyImmediate(go);
    EXPECT_THAT(Calls(), ElementsAre("Awake:Panel", "OnShow", "OnStart", "OnHide", "OnShow",
                                     "Ping:nil", "Ping:3.1415926535898", "OnHide", "OnDestroy"));
    // Destroying the object also drops the component's reference to the Lua instance.
    EXPECT_FALSE(b->LuaObject().IsValid());
}

// Entries are applied in list order, so the second "target" overwrites A with C. A repeated list
// name replaces the whole list instead of extending it: `names` ends as "z", not "x,y,z". Lists
// arrive as Lua tables counted from 1.
TEST_F(LuaBehaviourTest, InjectionsBecomeFieldsAndALaterNameWins) {
    auto* go = engine::SceneObject::Create("View");
    auto* a = engine::SceneObject::Create("A");
    auto* c = engine::SceneObject::Create("C");
    auto* b = go->AddComponent<LuaBehaviour>();
    b->Objects = {{"target", a}, {"other", c}, {"target", c}};
    b->ListObjects = {{"items", {a, c}}};
    b->ListStrings = {{"names", {"x", "y"}}, {"names", {"z"}}};
    // The table is also kept in the global `inst`, so the checks below can look at the same table
    // that Init() fills.
    auto instance = lua->DoString<bridge::LuaTable>("inst = {} return inst");
    b->Init(instance);
    EXPECT_EQ(lua->DoString<std::string>("return inst.target.name"), "C");
    EXPECT_EQ(lua->DoString<std::string>("return inst.other.name"), "C");
    EXPECT_EQ(lua->DoString<std::string>("return inst.items[1].name .. inst.items[2].name"), "AC");
    EXPECT_EQ(lua->DoString<std::string>("return table.concat(inst.names, ',')"), "z");
}

// Passing a table skips the file and class lookup, so neither name is set here. Awake writes to
// `self`, and the value shows up in the global `given`, which proves that the table itself is
// bound and not a copy.
TEST_F(LuaBehaviourTest, InitWithATableBindsItAndCallsAwakeWithTheObject) {
    auto* go = engine::SceneObject::Create("Given");
    auto* b = go->AddComponent<LuaBehaviour>();
    b->Init(lua->DoString<bridge::LuaTable>(
        "given = { Awake = function(self, go) self.seen = go.name end } return given"));
    EXPECT_EQ(lua->DoString<std::string>("return given.seen"), "Given");
    EXPECT_EQ(b->LuaObject(), lua->Get<bridge::LuaTable>("given"));
}

// Adds a view with a behaviour and a separate click target. The target starts without a button, so
// each test chooses the route: with a UIButton, clicks go through its onClick list; without one,
// through an event listener. f1 and f2 append their names to `clicks`, which records both which
// functions ran and in what order.
class ClickTest : public LuaBehaviourTest {
  protected:
    ClickTest() {
        lua->DoString(
            "clicks = {} function f1() clicks[#clicks + 1] = 'f1' end function f2() clicks[#clicks "
            "+ 1] = 'f2' end");
        view = engine::SceneObject::Create("View");
        behaviour = view->AddComponent<LuaBehaviour>();
        target = engine::SceneObject::Create("Target");
    }
    std::vector<std::string> Clicks() { return lua->Get<std::vector<std::string>>("clicks"); }
    bridge::LuaFunction F(const char* name) { return lua->GetFunction(name); }

    engine::SceneObject* view = nullptr;
    LuaBehaviour* behaviour = nullptr;
    engine::SceneObject* target = nullptr;
};

// AddClick() appends to the button's list and keeps what is already there, so the handler placed
// first by the scene still runs first.
TEST_F(ClickTest, OnAButtonEveryFunctionRunsInTheOrderAdded) {
    auto* button = target->AddComponent<toolkit::UIButton>();
    button->onClick.emplace_back([&] { lua->DoString("clicks[#clicks + 1] = 'scene'"); });
    behaviour->AddClick(target, F("f1"));
    behaviour->AddClick(target, F("f2"));
    EXPECT_TRUE(toolkit::UICamera::Click(target));
    EXPECT_THAT(Clicks(), ElementsAre("scene", "f1", "f2"));
    // The button route must not add a listener as well, or a click could be handled twice.
    EXPECT_EQ(target->GetComponent<toolkit::UIEventListener>(), nullptr);
}

// The listener holds a single handler, so f2 takes the place of f1. The second AddClick() reuses
// the listener component instead of adding another.
TEST_F(ClickTest, WithoutAButtonOnlyTheLastFunctionRuns) {
    behaviour->AddClick(target, F("f1"));
    behaviour->AddClick(target, F("f2"));
    ASSERT_NE(target->GetComponent<toolkit::UIEventListener>(), nullptr);
    EXPECT_EQ(target->GetComponents<toolkit::UIEventListener>().size(), 1u);
    toolkit::UICamera::Click(target);
    EXPECT_THAT(Clicks(), ElementsAre("f2"));
    // The count covers the functions the behaviour holds, not those a click will run, so the
    // replaced f1 is still included.
    EXPECT_EQ(behaviour->ClickFunctionCount(), 2u);
}

// Both calls return before anything is stored or added to the target, so a bad argument leaves no
// listener behind.
TEST_F(ClickTest, NoObjectOrNoFunctionIsIgnored) {
    behaviour->AddClick(nullptr, F("f1"));
    behaviour->AddClick(target, bridge::LuaFunction());
    EXPECT_EQ(behaviour->ClickFunctionCount(), 0u);
    EXPECT_EQ(target->GetComponent<toolkit::UIEventListener>(), nullptr);
}

// ClearClick() releases the Lua functions but does not take entries out of the button's list. A
// later click therefore still reaches the old entry, which must do nothing. The same holds for a
// delegate from ToEventDelegate(), whose function is released along with the others.
TEST_F(ClickTest, ClearClickReleasesTheFunctionsTheButtonStillLists) {
    target->AddComponent<toolkit::UIButton>();
    behaviour->AddClick(target, F("f1"));
    auto delegate = behaviour->ToEventDelegate(F("f2"));
    behaviour->ClearClick();
    toolkit::UICamera::Click(target);
    delegate.Execute();
    EXPECT_TRUE(Clicks().empty());
    EXPECT_EQ(behaviour->ClickFunctionCount(), 0u);
}

// OnDestroy clicks the target itself. Were f1 still held at that moment, the result would be f1,
// f1, destroyed; the single f1 comes from the click made before the destruction.
TEST_F(ClickTest, OnDestroyRunsAfterTheClickFunctionsAreReleased) {
    target->AddComponent<toolkit::UIButton>();
    lua->DoString(R"(
        view = { OnDestroy = function(self)
            UICamera.Click(GameObject.Find('Target'))
            clicks[#clicks + 1] = 'destroyed'
        end }
    )");
    behaviour->Init(lua->Get<bridge::LuaTable>("view"));
    behaviour->AddClick(target, F("f1"));
    toolkit::UICamera::Click(target);
    engine::Object::DestroyImmediate(view);
    EXPECT_THAT(Clicks(), ElementsAre("f1", "destroyed"));
}

// Drives both routes from a script: the target has a button and runs two functions, while the new
// object has none and uses a listener. The inline function is in no Lua variable, so what
// AddClick() stores has to keep it alive.
TEST_F(ClickTest, ScriptsWireClicksThroughTheBinding) {
    target->AddComponent<toolkit::UIButton>();
    lua->Set("behaviour", behaviour);
    lua->DoString(R"(
        local target = GameObject.Find('Target')
        behaviour:AddClick(target, f1)
        behaviour:AddClick(target, function() clicks[#clicks + 1] = 'inline' end)
        local listenerOnly = GameObject.new('Plain')
        behaviour:AddClick(listenerOnly, f2)
        UICamera.Click(target)
        UICamera.Click(listenerOnly)
    )");
    EXPECT_THAT(Clicks(), ElementsAre("f1", "inline", "f2"));
}

// Register() makes the "LuaBehaviour" type name known to templates. References are paths that
// start with the root's name, such as "Panel/Title". The fields are filled before Awake, so the
// instance is bound and injected as soon as Instantiate() returns.
TEST_F(LuaBehaviourTest, ScenesCarryTheComponentWithItsFields) {
    shell::ScriptingComponents::Register();
    world.PackageFile("lua64/View/Panel.lua", kJournalView);
    auto tmpl = engine::ObjectTemplate::Parse(R"({
        "name": "Panel",
        "components": [ { "type": "LuaBehaviour", "fields": {
            "LuaFilePath": "View/Panel", "LuaClassName": "Panel",
            "Objects": [ { "name": "title", "value": { "$ref": "Panel/Title" } } ],
            "ListObjects": [ { "name": "rows", "value": [ { "$ref": "Panel/Title" }, { "$ref": "Panel/Body" } ] } ],
            "ListStrings": [ { "name": "tips", "value": [ "a", "b" ] } ] } } ],
        "children": [ { "name": "Title" }, { "name": "Body" } ] })",
                                              "test panel");
    ASSERT_TRUE(tmpl) << tmpl.Error();
    engine::SceneObject* go = engine::Object::Instantiate(*tmpl.Value());
    ASSERT_NE(go, nullptr);
    auto* b = go->GetComponent<LuaBehaviour>();
    ASSERT_NE(b, nullptr);
    ASSERT_TRUE(b->LuaObject().IsValid());
    lua->Set("inst", b->LuaObject());
    EXPECT_EQ(lua->DoString<std::string>(
                  "return inst.title.name .. ',' .. inst.rows[2].name .. ',' .. inst.tips[2]"),
              "Title,Body,b");
    // The copy already has its "(Clone)" name when Awake runs.
    EXPECT_THAT(Calls(), ElementsAre("Awake:Panel(Clone)", "OnShow"));
}

// The key "valu" is misspelt on purpose. Parsing accepts it, because the fields of a component are
// checked only when the object is built; then Instantiate() gives back null and logs the unknown
// key.
TEST_F(LuaBehaviourTest, AScenePassesBadInjectionsAsFaults) {
    shell::ScriptingComponents::Register();
    scriptingtest::LogLines log;
    auto tmpl =
        engine::ObjectTemplate::Parse(R"({ "name": "Bad", "components": [ { "type": "LuaBehaviour",
        "fields": { "Objects": [ { "name": "x", "valu": null } ] } } ] })",
                                      "bad panel");
    ASSERT_TRUE(tmpl);
    EXPECT_EQ(engine::Object::Instantiate(*tmpl.Value()), nullptr);
    EXPECT_TRUE(log.Has(engine::LogType::Error, "unknown key \"valu\""));
}

// One function is stored at a time, so adding b drops a. The first focus change comes before any
// function is stored and must pass quietly, leaving `focus` empty.
TEST_F(LuaBehaviourTest, ListBehaviourForwardsFocusToTheLastStoredFunction) {
    lua->DoString(
        "focus = {} function a(f) focus[#focus + 1] = 'a' .. tostring(f) end "
        "function b(f) focus[#focus + 1] = 'b' .. tostring(f) end");
    auto* go = engine::SceneObject::Create("List");
    auto* l = go->AddComponent<shell::ListBehaviour>();
    world.runtime().SetFocus(false);  // nothing stored yet
    l->AddCallBackFunc(lua->GetFunction("a"));
    l->AddCallBackFunc(lua->GetFunction("b"));
    world.runtime().SetFocus(true);
    world.runtime().SetFocus(false);
    EXPECT_THAT(lua->Get<std::vector<std::string>>("focus"), ElementsAre("btrue", "bfalse"));
    engine::Object::DestroyImmediate(go);
    EXPECT_FALSE(l->luafunc.IsValid());
}

}  // namespace

namespace {

// Tears things down in the less usual order, VM first and scene objects after it. Hiding, a direct
// call, a click, a frame and the destruction would each enter Lua, and each must notice that the
// VM is gone.
TEST_F(LuaBehaviourTest, AfterTheVmIsGoneCallsIntoTheScriptsAreSkipped) {
    world.PackageFile("lua64/View/Panel.lua", kJournalView);
    auto* go = engine::SceneObject::Create("Panel");
    LuaBehaviour* b = AddBehaviour(*go, "View/Panel", "Panel");
    auto* target = engine::SceneObject::Create("Target");
    target->AddComponent<toolkit::UIButton>();
    b->AddClick(target,
                lua->DoString<bridge::LuaFunction>("return function() error('must not run') end"));
    world.manager().DestroyLua();
    b->SetEnabled(false);
    b->CallLuaFunction("Ping");
    toolkit::UICamera::Click(target);
    world.Frames(1);
    engine::Object::DestroyImmediate(go);
    EXPECT_FALSE(b->LuaObject().IsValid());
}

}  // namespace
