// The manager registry and the start-up: the ten managers in their order under their exact
// names on the one host object, and the registry's rules for taken and removed names.

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <typeinfo>
#include <vector>

#include "boot/main_battle_test.h"
#include "core/app_facade.h"
#include "core/event_manager.h"
#include "core/game_manager.h"
#include "core/thread_manager.h"
#include "core/timer_manager.h"
#include "engine/component_registry.h"
#include "engine/engine_test_util.h"
#include "net/http/http_manager.h"
#include "net/network_manager.h"
#include "resources/load_manager.h"
#include "resources/resource_manager.h"
#include "scripting/lua_manager.h"
#include "sound/sound_manager.h"
#include "support/shell/shell_world.h"
#include "update/version_manager.h"

namespace {

using enginetest::LogCapture;
using shell::ManagerName;
using testsupport::ShellWorld;

// Adds nothing to the base class, so the tests that register it under free names see the
// registry's own rules and no behaviour of a real manager.
class NotingManager : public shell::Manager {};

// The ten managers in the order the start-up creates them, under their registry names.
struct Expected {
    const char* name;
    const std::type_info& type;
};
// Row order is part of the check, and the names are matched letter by letter: the first has a
// small m in the middle, and the TimerManager type is registered as TimeManager.
const Expected expected[] = {
    {"Versionmanager", typeid(shell::VersionManager)},
    {"NetworkManager", typeid(shell::NetworkManager)},
    {"LuaManager", typeid(shell::LuaManager)},
    {"SoundManager", typeid(shell::SoundManager)},
    {"TimeManager", typeid(shell::TimerManager)},
    {"ResourceManager", typeid(shell::ResourceManager)},
    {"GameManager", typeid(shell::GameManager)},
    {"ThreadManager", typeid(shell::ThreadManager)},
    {"EventManager", typeid(shell::EventManager)},
    {"HttpManager", typeid(shell::HttpManager)},
};

// The host's managers, in the order they were added (other components, such as the Lua
// manager's per-frame driver, may follow them).
std::vector<const std::type_info*> HostManagers(const ShellWorld& env) {
    std::vector<const std::type_info*> managers;
    // Applying typeid to the object, not the pointer, gives its actual class, so a SoundManager
    // held as a plain component is listed as SoundManager. Components that aren't managers fail
    // the cast and are skipped.
    for (const auto& c : env.host->Components())
        if (dynamic_cast<shell::Manager*>(c.get())) managers.push_back(&typeid(*c));
    return managers;
}

TEST(FacadeTest, AddingTheSameNameTwiceCreatesOneComponentAndKeepsTheFirst) {
    ShellWorld env;
    auto& facade = env.facade();
    auto* first = facade.AddManager<NotingManager>("Noting");
    auto* second = facade.AddManager<NotingManager>("Noting");
    EXPECT_EQ(first, second);
    EXPECT_EQ(env.host->GetComponents<NotingManager>().size(), 1u);
    EXPECT_EQ(facade.GetManager<NotingManager>("Noting"), first);
    facade.RemoveManager("Noting");
}

TEST(FacadeTest, AnObjectUnderATakenNameIsNotRegisteredAndTheOldOneStays) {
    ShellWorld env;
    auto& facade = env.facade();
    auto* first = facade.AddManager<NotingManager>("Noting");
    auto* other = env.host->AddComponent<NotingManager>();
    facade.AddManager("Noting", other);
    EXPECT_EQ(facade.GetManager<NotingManager>("Noting"), first);
    // The same object goes in under a free name, so the refusal above came from the name and not
    // from the object.
    facade.AddManager("OtherName", other);
    EXPECT_EQ(facade.GetManager<NotingManager>("OtherName"), other);
    facade.RemoveManager("Noting");
    facade.RemoveManager("OtherName");
}

TEST(FacadeTest, RemovingAComponentManagerDestroysItAndFreesTheName) {
    ShellWorld env;
    auto& facade = env.facade();
    auto* first = facade.AddManager<NotingManager>("Noting");
    // The handle can still be tested after the object is destroyed, which the raw pointer can't.
    base::Handle<NotingManager> firstRef(first);
    facade.RemoveManager("Noting");
    // The name is free at once, while the component itself lasts until the frame ends.
    EXPECT_EQ(facade.GetManager<NotingManager>("Noting"), nullptr);
    env.Frames();  // the destroy takes effect at the end of the frame
    EXPECT_FALSE(firstRef);
    auto* again = facade.AddManager<NotingManager>("Noting");
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(env.host->GetComponents<NotingManager>().size(), 1u);
    facade.RemoveManager("Noting");
    facade.RemoveManager("NeverRegistered");  // ignored
}

TEST(FacadeTest, ARegisteredObjectOfAnotherTypeIsATypeError) {
    ShellWorld env;
    auto& facade = env.facade();
    facade.AddManager<NotingManager>("Noting");
    // A wrong type throws, while an unregistered name gives null, so callers can tell the two
    // apart.
    EXPECT_THROW(facade.GetManager<shell::SoundManager>("Noting"), shell::ManagerTypeError);
    // Adding under a taken name would hand back the existing object, so it needs the same type
    // check: a NotingManager can't be returned as a SoundManager.
    EXPECT_THROW(facade.AddManager<shell::SoundManager>("Noting"), shell::ManagerTypeError);
    EXPECT_EQ(facade.GetManager<NotingManager>("NotThere"), nullptr);
    facade.RemoveManager("Noting");
}

TEST(FacadeTest, WithoutAHostObjectAddingAManagerFails) {
    ShellWorld env(ShellWorld::Options().NoHost());
    EXPECT_THROW(env.facade().AddManager<NotingManager>("Noting"), std::runtime_error);
    // The failed add must leave no entry behind for the name.
    EXPECT_EQ(env.facade().GetManager<NotingManager>("Noting"), nullptr);
}

// Gives each test its own world with a login scene already written, since the start-up loads that
// scene. The world is a member, so it exists before SetUp runs.
class StartUpTest : public ::testing::Test {
  protected:
    void SetUp() override { env.WriteScene("login", testsupport::SceneWithObject("LoginRoot")); }
    ShellWorld env;
};

TEST_F(StartUpTest, CreatesTheTenManagersInOrderOnTheHostUnderTheirNames) {
    // Both flags get the opposite of the value expected later, so the checks show that StartUp set
    // them.
    shell::LoadManager::useDownloadData = false;
    shell::AppFacade::isShuttingDown = true;
    LogCapture log;
    env.facade().StartUp();
    EXPECT_FALSE(shell::AppFacade::isShuttingDown);
    EXPECT_TRUE(shell::LoadManager::useDownloadData);

    std::vector<const std::type_info*> managers = HostManagers(env);
    ASSERT_EQ(managers.size(), std::size(expected));
    std::vector<std::string> createdLines;
    // rfind with position 0 matches at the start alone, so this keeps the lines that begin with
    // the prefix.
    for (const auto& line : log.Messages(engine::LogType::Log))
        if (line.rfind("Manager ", 0) == 0) createdLines.push_back(line);
    ASSERT_EQ(createdLines.size(), std::size(expected));
    // Compares three views of each manager: its place on the host, its registry entry and its log
    // line. Row 4, for example, must be a TimerManager, found under TimeManager and logged as
    // "Manager TimeManager created".
    for (std::size_t i = 0; i < std::size(expected); ++i) {
        EXPECT_EQ(*managers[i], expected[i].type) << i;
        auto* registered = env.facade().GetManager<shell::Manager>(expected[i].name);
        ASSERT_NE(registered, nullptr) << expected[i].name;
        EXPECT_EQ(typeid(*registered), expected[i].type) << expected[i].name;
        EXPECT_EQ(createdLines[i], std::string("Manager ") + expected[i].name + " created");
    }
    EXPECT_EQ(env.facade().gameManager(),
              env.facade().GetManager<shell::GameManager>("GameManager"));
    EXPECT_EQ(env.facade().timerManager(),
              env.facade().GetManager<shell::TimerManager>("TimeManager"));
    EXPECT_NE(env.facade().versionManager(), nullptr);
    EXPECT_NE(env.facade().httpManager(), nullptr);
}

// Tests that build their managers one by one get them in the start-up's order too, whatever
// order they name them in, and an unknown name is refused before any is made.
TEST(FacadeTest, TheTestWorldAddsManagersInTheStartUpsOrder) {
    ShellWorld env;
    // The first name is valid and the second has a small m, so an empty host afterwards shows that
    // the list is checked as a whole before anything is created.
    EXPECT_THROW(env.AddManagers({ManagerName::Event, "Eventmanager"}), std::invalid_argument);
    EXPECT_TRUE(HostManagers(env).empty());
    // The table's order exactly reversed, so creating them as listed would put each in the wrong
    // place.
    env.AddManagers({"HttpManager", "EventManager", "ThreadManager", "GameManager",
                     "ResourceManager", "TimeManager", "SoundManager", "LuaManager",
                     "NetworkManager", "Versionmanager"});
    std::vector<const std::type_info*> managers = HostManagers(env);
    ASSERT_EQ(managers.size(), std::size(expected));
    for (std::size_t i = 0; i < std::size(expected); ++i)
        EXPECT_EQ(*managers[i], expected[i].type) << expected[i].name;
}

TEST_F(StartUpTest, TheVersionManagerIsFoundOnlyUnderItsExactSpelling) {
    env.facade().StartUp();
    EXPECT_NE(env.facade().GetManager<shell::VersionManager>("Versionmanager"), nullptr);
    // Case and a trailing space both count in the lookup.
    for (const char* other :
         {"VersionManager", "versionmanager", "Versionmanager ", "VERSIONMANAGER"})
        EXPECT_EQ(env.facade().GetManager<shell::VersionManager>(other), nullptr) << other;
    EXPECT_EQ(env.facade().GetManager<shell::TimerManager>("TimerManager"), nullptr);
}

TEST_F(StartUpTest, EntersTheUpdateProcedureWithLoginThenInitRunsMain) {
    env.WriteScript("Main.lua", R"(
        Main = function()
            mainCalls = (mainCalls or 0) + 1
            isTest = IsTest
        end
    )");
    env.WriteScene("login", testsupport::SceneWithObject("LoginRoot"));
    // Put into the scene that is current before the start-up; its absence later shows that loading
    // login replaced that scene.
    engine::SceneObject::Create("BeforeLogin");
    env.facade().StartUp();
    shell::GameManager* game = env.facade().gameManager();
    // StartUp itself enters no state; that happens in the frames that follow.
    EXPECT_EQ(game->CurrentState(), nullptr);
    env.Frames();
    EXPECT_NE(engine::SceneObject::Find("LoginRoot"), nullptr);
    EXPECT_EQ(engine::SceneObject::Find("BeforeLogin"), nullptr);
    // The update procedure takes a few frames (resource reset, loading screen); a package
    // without an update server configuration then goes on to ProcInit, which runs Main once.
    bridge::LuaState* lua = nullptr;
    // Stops as soon as ProcInit is current and Main has run, with 50 passes as the limit so that a
    // start-up that gets stuck fails below. The Lua state is fetched anew on each pass and tested
    // for null before use, as it may not exist yet.
    for (int frame = 0; frame < 50; ++frame) {
        env.Frames();
        lua = env.facade().luaManager()->lua();
        if (game->CurrentStateName() == "ProcInit" && lua &&
            lua->DoString<bool>("return mainCalls ~= nil"))
            break;
    }
    EXPECT_EQ(game->CurrentStateName(), "ProcInit");
    ASSERT_NE(lua, nullptr);
    EXPECT_EQ(lua->DoString<int>("return mainCalls"), 1);
    EXPECT_TRUE(lua->DoString<bool>("return isTest == nil"));
    // More frames must not run Main a second time.
    env.Frames(3);
    EXPECT_EQ(lua->DoString<int>("return mainCalls"), 1);
}

TEST_F(StartUpTest, TheBattleTestStartsTheScriptsAtOnceWithIsTestAndNeverCallsMain) {
    env.WriteScript("Main.lua", R"(
        Main = function() mainCalled = true end
        MainBattleTest = function() battleCalls = (battleCalls or 0) + 1; sawIsTest = IsTest end
    )");
    env.facade().StartUpBattleTest();
    // Unlike the ordinary start there is no loop: the scripts must have run after this single
    // call.
    env.Frames();
    bridge::LuaState* lua = env.facade().luaManager()->lua();
    ASSERT_NE(lua, nullptr);
    EXPECT_EQ(env.facade().gameManager()->CurrentStateName(), "ProcInitBattleTest");
    EXPECT_EQ(lua->DoString<int>("return battleCalls"), 1);
    // sawIsTest was copied inside MainBattleTest, so IsTest must be set before that function is
    // called.
    EXPECT_TRUE(lua->DoString<bool>("return sawIsTest == true and mainCalled == nil"));
}

}  // namespace
