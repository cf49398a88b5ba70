// The engine classes as the scripts use them: finding and creating objects, components by
// name, transforms, time, the settings store, the application, the screen and the log; and
// LuaHelper and LuaUtil.

#include "scripting/engine_bindings.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>

#include "core/timer_manager.h"
#include "engine/rect_transform.h"
#include "scripting/lua_behaviour.h"
#include "scripting/scripting_fixture.h"

namespace {

using ::testing::HasSubstr;

// Each test gets its own world and script state, so globals that one test sets cannot reach
// another.
class EngineBindingsTest : public ::testing::Test {
  protected:
    // Runs after the members are initialized, so the world exists before its script state is
    // started.
    EngineBindingsTest() { lua = &world.StartLua(); }
    template <class R>
    R Run(const std::string& code) {
        return lua->DoString<R>(code);
    }
    // Returns the message of the script error, or "<no error>" when the code ran through, so a
    // failed match shows which of the two happened.
    std::string ErrorOf(const std::string& code) {
        try {
            lua->DoString(code);
        } catch (const bridge::LuaError& e) {
            return e.Message();
        }
        return "<no error>";
    }

    scriptingtest::World world;
    bridge::LuaState* lua = nullptr;
};

TEST_F(EngineBindingsTest, ScriptsFindObjectsAndAddComponentsByName) {
    auto* panel = engine::SceneObject::Create("Panel");
    engine::SceneObject::Create("Child")->GetTransform().SetParent(&panel->GetTransform());
    EXPECT_EQ(Run<std::string>("return GameObject.Find('Panel').name"), "Panel");
    EXPECT_EQ(
        Run<std::string>("return GameObject.Find('Panel/Child').transform.parent.gameObject.name"),
        "Panel");
    EXPECT_TRUE(Run<bool>("return GameObject.Find('Nobody') == nil"));

    // The component is kept in the global "added" so that the later lookup can be compared with
    // it.
    Run<void>(
        "added = GameObject.Find('Panel'):AddComponent('LuaBehaviour') added.LuaClassName = 'X'");
    auto* b = panel->GetComponent<shell::LuaBehaviour>();
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->LuaClassName, "X");
    // Two separate lookups must compare equal in the script, as they stand for the same component.
    EXPECT_TRUE(Run<bool>("return GameObject.Find('Panel'):GetComponent('LuaBehaviour') == added"));
    EXPECT_TRUE(Run<bool>("return GameObject.Find('Panel'):GetComponent('UIButton') == nil"));
    // An unknown class name gives nil and does not raise an error, so a script has to check the
    // result.
    EXPECT_TRUE(
        Run<bool>("return GameObject.Find('Panel'):AddComponent('NoSuchComponent') == nil"));
}

TEST_F(EngineBindingsTest, ScriptsCreateActivateAndDestroyObjects) {
    Run<void>("made = GameObject.new('Made') made:SetActive(false)");
    auto* made = engine::SceneObject::Find("Made");
    EXPECT_EQ(made, nullptr) << "Find sees active objects only";
    // Find no longer reaches the inactive object, but the script's own reference still does; that
    // is how it gets switched on again.
    EXPECT_FALSE(Run<bool>("return made.activeSelf"));
    Run<void>("made:SetActive(true) made.layer = 5 made.tag = 'Player'");
    made = engine::SceneObject::Find("Made");
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->Layer(), 5);
    EXPECT_TRUE(made->CompareTag("Player"));
    Run<void>("Object.Destroy(made)");
    // Destroy takes effect with the frame, so one has to pass before the checks.
    world.Frames(1);
    // The variable still refers to the old object, yet it compares equal to nil. Reading a field
    // raises an error instead of returning nil, so scripts must compare first.
    EXPECT_TRUE(Run<bool>("return made == nil"));
    EXPECT_THAT(ErrorOf("return made.name"), HasSubstr("destroyed"));
}

TEST_F(EngineBindingsTest, ScriptsMoveTransforms) {
    auto* go = engine::SceneObject::Create("Mover");
    // Position (1, 2, 3) moved by (1, 0, 0) gives (2, 2, 3). The rotation is set after the move,
    // so it cannot turn the direction of the step.
    Run<void>(R"(
        local t = GameObject.Find('Mover').transform
        t.localPosition = Vector3.new(1, 2, 3)
        t:Translate(1, 0, 0)
        t.localScale = Vector3.one
        t.localEulerAngles = Vector3.new(0, 90, 0)
    )");
    EXPECT_EQ(go->GetTransform().LocalPosition(), (engine::Vector3{2, 2, 3}));
    EXPECT_NEAR(go->GetTransform().LocalEulerAngles().y, 90.0f, 1e-3f);
    EXPECT_EQ(Run<double>("return GameObject.Find('Mover').transform.localPosition.x"), 2.0);

    // The object has no parent yet, so its local and world positions are the same here. The
    // trailing space in the first literal keeps the two calls apart once the literals are joined.
    Run<void>(
        "LuaUtil.SetPosition(GameObject.Find('Mover'), 7, 8, 9) "
        "LuaUtil.SetScale(GameObject.Find('Mover'), 2, 2, 2)");
    EXPECT_EQ(go->GetTransform().LocalPosition(), (engine::Vector3{7, 8, 9}));
    EXPECT_EQ(go->GetTransform().LocalScale(), (engine::Vector3{2, 2, 2}));

    auto* parent = engine::SceneObject::Create("Parent");
    Run<void>(
        "GameObject.Find('Mover').transform:SetParent(GameObject.Find('Parent').transform, false)");
    EXPECT_EQ(go->GetTransform().Parent(), &parent->GetTransform());
    EXPECT_EQ(Run<int>("return GameObject.Find('Parent').transform.childCount"), 1);
    // Children are counted from 0, not from 1 as in Lua's own lists.
    EXPECT_EQ(
        Run<std::string>("return GameObject.Find('Parent').transform:GetChild(0).gameObject.name"),
        "Mover");
}

TEST_F(EngineBindingsTest, RectTransformsAndLuaUtilSizes) {
    auto* ui = engine::SceneObject::Create("Ui", engine::TransformKind::Rect);
    // The size comes back as one "width,height" string; a new rect transform measures 100 by 100.
    // Whole numbers are written without decimals, as the later "12.5,3" shows.
    EXPECT_EQ(Run<std::string>("return LuaUtil.GetSize(GameObject.Find('Ui'))"), "100,100");
    Run<void>("LuaUtil.SetSize(GameObject.Find('Ui'), 12.5, 3)");
    EXPECT_EQ(Run<std::string>("return LuaUtil.GetSize(GameObject.Find('Ui'))"), "12.5,3");
    auto* rect = dynamic_cast<engine::RectTransform*>(&ui->GetTransform());
    ASSERT_NE(rect, nullptr);
    EXPECT_EQ(rect->SizeDelta(), (engine::Vector2{12.5f, 3}));
    EXPECT_EQ(Run<double>("return GameObject.Find('Ui').transform.sizeDelta.x"), 12.5);

    engine::SceneObject::Create("Plain");
    // An object with a plain transform raises an error and does not report a size of zero.
    EXPECT_THAT(ErrorOf("LuaUtil.GetSize(GameObject.Find('Plain'))"),
                HasSubstr("has no rect transform"));
}

TEST_F(EngineBindingsTest, TimeReadsTheVirtualClock) {
    world.Frames(3);
    EXPECT_DOUBLE_EQ(Run<double>("return Time.deltaTime"), 0.1);
    EXPECT_EQ(Run<int>("return Time.frameCount"), 3);
    // Three frames of 0.1 give 0.3 only up to rounding, since 0.1 has no exact binary form; hence
    // the tolerance.
    EXPECT_NEAR(Run<double>("return Time.time"), 0.3, 1e-9);
    // Half speed turns the frame step of 0.1 into 0.05, while the unscaled step stays at 0.1.
    Run<void>("Time.timeScale = 0.5");
    world.Frames(1);
    EXPECT_DOUBLE_EQ(Run<double>("return Time.deltaTime"), 0.05);
    EXPECT_DOUBLE_EQ(Run<double>("return Time.unscaledDeltaTime"), 0.1);
}

TEST_F(EngineBindingsTest, TheSettingsStoreKeepsValuesByKey) {
    Run<void>(
        "PlayerPrefs.SetInt('level', 7) PlayerPrefs.SetString('name', 'ada') "
        "PlayerPrefs.SetFloat('vol', 0.5)");
    // Read through the app, to show that scripts and native code share one store.
    EXPECT_EQ(world.app().Settings().GetInt("level"), 7);
    EXPECT_EQ(Run<int>("return PlayerPrefs.GetInt('level')"), 7);
    // The key was never set, so the second argument is the answer.
    EXPECT_EQ(Run<int>("return PlayerPrefs.GetInt('missing', 3)"), 3);
    EXPECT_EQ(Run<std::string>("return PlayerPrefs.GetString('name')"), "ada");
    // 0.5 is exact in binary, so it comes back unchanged even through a narrower float.
    EXPECT_DOUBLE_EQ(Run<double>("return PlayerPrefs.GetFloat('vol')"), 0.5);
    EXPECT_TRUE(Run<bool>("return PlayerPrefs.HasKey('name')"));
    Run<void>("PlayerPrefs.DeleteKey('name')");
    EXPECT_FALSE(world.app().Settings().HasKey("name"));
    EXPECT_TRUE(Run<bool>("return PlayerPrefs.Save()"));
}

TEST_F(EngineBindingsTest, ApplicationAndScreenDescribeTheDevice) {
    EXPECT_EQ(Run<std::string>("return Application.persistentDataPath"),
              world.app().PersistentDataPath());
    EXPECT_EQ(Run<std::string>("return Application.dataPath"), world.app().DataPath());
    EXPECT_TRUE(Run<bool>("return Application.platform == RuntimePlatform.Android"));
    // Pins the number itself, because a script may compare with 11 instead of the name.
    EXPECT_EQ(Run<int>("return RuntimePlatform.Android"), 11);
    EXPECT_TRUE(
        Run<bool>("return Application.internetReachability == "
                  "NetworkReachability.ReachableViaLocalAreaNetwork"));
    EXPECT_EQ(Run<int>("return Screen.width"), world.app().Screen().Width());
    Run<void>("Screen.sleepTimeout = SleepTimeout.NeverSleep");
    EXPECT_EQ(world.app().Screen().SleepTimeout(), engine::Screen::kNeverSleep);
    world.app().SetInternetReachability(engine::NetworkReachability::NotReachable);
    // Read as a field without a call, and it follows the app's current state, which the line
    // before has just changed.
    EXPECT_FALSE(Run<bool>("return Util.NetAvailable"));
    // Quit only records the request; the script and the test carry on running.
    Run<void>("Application.Quit()");
    EXPECT_TRUE(world.app().QuitRequested());
}

TEST_F(EngineBindingsTest, ScreenCaptureWritesBelowThePersistentDataAtTheFrameEnd) {
    world.app().Screen().SetResolution(32, 16);
    Run<void>("ScreenCapture.CaptureScreenshot('shots/menu.png')");
    const std::filesystem::path shot =
        std::filesystem::path(world.app().PersistentDataPath()) / "shots" / "menu.png";
    // The call only orders the picture. The file must not exist until the frame has ended, so a
    // script cannot read it straight away.
    EXPECT_FALSE(std::filesystem::exists(shot));
    world.Frames(1);
    EXPECT_TRUE(std::filesystem::exists(shot));
    // A name outside the data directory is refused; the script goes on.
    EXPECT_EQ(Run<int>("ScreenCapture.CaptureScreenshot('/etc/shot.png'); return 7"), 7);
}

TEST_F(EngineBindingsTest, DebugLogsAnyValueAtItsLevel) {
    scriptingtest::LogLines log;
    // Numbers and nil are turned into text, so logging an unset variable does not raise an error.
    Run<void>("Debug.Log('hello') Debug.LogWarning(42) Debug.LogError(nil)");
    EXPECT_TRUE(log.Has(engine::LogType::Log, "hello"));
    EXPECT_TRUE(log.Has(engine::LogType::Warning, "42"));
    EXPECT_TRUE(log.Has(engine::LogType::Error, "nil"));
}

TEST_F(EngineBindingsTest, ScriptErrorsCarryTheirTracebackAndPlainLinesNone) {
    scriptingtest::LogLines log;
    lua->DoString<void>(
        "local function buy()\n  Debug.LogError('no gold')\nend\n"
        "buy()\nDebug.Log('fine')\nDebug.LogException('thrown')",
        "@Shop.lua");
    // Keyed by message, so each logged text has to be unique within this test.
    std::map<std::string, std::string> stacks;
    for (const auto& line : log.All()) stacks[line.message] = line.stack;
    EXPECT_NE(stacks["no gold"].find("stack traceback:"), std::string::npos) << stacks["no gold"];
    EXPECT_NE(stacks["no gold"].find("Shop.lua:2: in function 'buy'"), std::string::npos)
        << stacks["no gold"];
    EXPECT_NE(stacks["thrown"].find("Shop.lua:6"), std::string::npos) << stacks["thrown"];
    EXPECT_EQ(stacks["fine"], "");
}

TEST_F(EngineBindingsTest, LuaHelperReachesRegisteredManagersWithADot) {
    auto* timers =
        shell::AppFacade::Instance().AddManager<shell::TimerManager>(shell::ManagerName::Timer);
    lua->Set("expected", timers);
    // The manager is passed in from C++ and must compare equal to the one the helper returns. The
    // call uses a dot, so no self argument is passed.
    EXPECT_TRUE(Run<bool>("return LuaHelper.GetTimerManager() == expected"));
    EXPECT_TRUE(Run<bool>("return LuaHelper.GetType('GameObject') == GameObject"));
    EXPECT_TRUE(Run<bool>("return LuaHelper.GetType('NoSuchClass') == nil"));
    // Lua's own string table is found by name too, not only the engine classes.
    EXPECT_TRUE(Run<bool>("return LuaHelper.GetType('string') == string"));
}

TEST_F(EngineBindingsTest, UtilFindsChildrenAndPeersAndAddsComponentsByName) {
    auto* root = engine::SceneObject::Create("Root");
    auto* a = engine::SceneObject::Create("A");
    auto* b = engine::SceneObject::Create("B");
    a->GetTransform().SetParent(&root->GetTransform());
    // Builds Root/A/B, with Peer next to A below Root.
    b->GetTransform().SetParent(&a->GetTransform());
    auto* peer = engine::SceneObject::Create("Peer");
    peer->GetTransform().SetParent(&root->GetTransform());
    EXPECT_EQ(Run<std::string>("return Util.Child(GameObject.Find('Root'), 'A/B').name"), "B");
    // Accepts a transform as well as an object as the starting point.
    EXPECT_EQ(Run<std::string>("return Util.Child(GameObject.Find('Root').transform, 'A').name"),
              "A");
    // Starts from A and finds its sibling, so the search goes through the shared parent.
    EXPECT_EQ(Run<std::string>("return Util.Peer(GameObject.Find('Root/A'), 'Peer').name"), "Peer");
    EXPECT_TRUE(Run<bool>("return Util.Child(GameObject.Find('Root'), 'Z') == nil"));
    // Adding the same component again replaces the earlier one. No frame passes before the checks,
    // so the first is already gone when the script compares it with nil, unlike an object passed
    // to Object.Destroy.
    Run<void>(
        "first = Util.Add(GameObject.Find('Root/A/B'), 'LuaBehaviour') second = "
        "Util.Add(GameObject.Find('Root/A/B'), 'LuaBehaviour')");
    EXPECT_EQ(b->GetComponents<shell::LuaBehaviour>().size(), 1u);
    EXPECT_TRUE(Run<bool>("return first == nil and second ~= nil"));
    EXPECT_TRUE(
        Run<bool>("return Util.Get(GameObject.Find('Root'), 'A/B', 'LuaBehaviour') == second"));
    // The path starts with a slash and includes the root object's own name.
    EXPECT_EQ(
        Run<std::string>("return SceneExtensions.GetPath(GameObject.Find('Root/A/B').transform)"),
        "/Root/A/B");
}

}  // namespace
