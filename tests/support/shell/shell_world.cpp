/*
 * Builds the process state a shell test runs in and takes it down again. The constructor writes
 * the package files first, then creates the App that points at them, attaches it to a fixed-clock
 * runtime and makes the host object. Managers live in a process-wide registry, so the world
 * records the names AddManagers registers, and the destructor removes those while the runtime
 * still exists. The script and scene helpers write below the same package directory.
 */
#include "support/shell/shell_world.h"

#include <algorithm>
#include <iterator>
#include <stdexcept>

#include "boot/main_battle_test.h"
#include "boot/start_up.h"
#include "core/event_manager.h"
#include "core/game_manager.h"
#include "core/manager_name.h"
#include "core/thread_manager.h"
#include "core/timer_manager.h"
#include "diagnostics/crash_logger.h"
#include "engine/object.h"
#include "net/http/http_manager.h"
#include "net/network_manager.h"
#include "resources/load_manager.h"
#include "resources/resource_manager.h"
#include "scripting/lua_manager.h"
#include "sound/sound_manager.h"
#include "update/version_manager.h"

namespace testsupport {

namespace {

using shell::ManagerName;

// Gives each AddManager<T> instantiation the same plain signature, so that a table can pair a
// registry name with a function pointer.
template <class T>
void Add(const char* name) {
    shell::AppFacade::Instance().AddManager<T>(name);
}

struct ManagerKind {
    const char* name;
    void (*add)(const char*);
};

// The order the start-up creates them in (tests/core/app_facade_test.cpp holds both to it).
constexpr ManagerKind kStartUpOrder[] = {
    {ManagerName::Version, &Add<shell::VersionManager>},
    {ManagerName::Network, &Add<shell::NetworkManager>},
    {ManagerName::Lua, &Add<shell::LuaManager>},
    {ManagerName::Sound, &Add<shell::SoundManager>},
    {ManagerName::Timer, &Add<shell::TimerManager>},
    {ManagerName::Resource, &Add<shell::ResourceManager>},
    {ManagerName::Game, &Add<shell::GameManager>},
    {ManagerName::Thread, &Add<shell::ThreadManager>},
    {ManagerName::Event, &Add<shell::EventManager>},
    {ManagerName::HTTP, &Add<shell::HttpManager>},
};

}  // namespace

ShellWorld::ShellWorld(Options options) : options_(std::move(options)) {
    shell::InstallShell();
    // The flag is static and outlives a world, so it starts from false whatever an earlier test
    // left in it.
    shell::MainBattleTest::isBattleTest = false;
    WritePackageFile("config/shell.json", options_.shellJson);
    std::filesystem::create_directories(FilesDir());
    engine::AppOptions appOptions;
    appOptions.packagePath = PackageDir();
    appOptions.home = HomeDir();
    appOptions.platform = options_.platform;
    appOptions.battleTest = options_.battleTest;
    appOptions.logToFile = false;
    if (!options_.deviceProfile.empty()) {
        testsupport::WriteFile(dir / "device.json", options_.deviceProfile);
        appOptions.deviceProfile = dir / "device.json";
    }
    app = std::make_unique<engine::App>(appOptions);
    engine::RuntimeOptions clock;
    clock.clock = engine::ClockMode::Fixed;
    clock.fixedDt = options_.dt;
    runtime = std::make_unique<engine::Runtime>(clock);
    app->AttachTo(*runtime);
    if (options_.makeHost) {
        host = engine::SceneObject::Create("GameManager");
        engine::Object::DontDestroyOnLoad(host);
    }
}

ShellWorld::~ShellWorld() {
    RemoveManagers();
    // Resetting both by hand, the runtime before the App attached to it, finishes their teardown
    // before the static switches below are put back.
    runtime.reset();
    app.reset();
    shell::MainBattleTest::isBattleTest = false;
    shell::LoadManager::loadFromEditor = false;
    // A start-up component's test-mode decision switches process-wide state.
    shell::CrashLogger::SetIsTest(true);
}

void ShellWorld::AddManagers(std::initializer_list<std::string_view> names) {
    // Every name is checked before the first manager is added, so an unknown one throws with the
    // registry and added_ unchanged.
    for (std::string_view name : names)
        if (std::none_of(std::begin(kStartUpOrder), std::end(kStartUpOrder),
                         [&](const ManagerKind& k) { return k.name == name; }))
            throw std::invalid_argument("no manager is registered as \"" + std::string(name) +
                                        "\"");
    // Looping over the table instead of the names gives the start-up order: {Sound, Version} adds
    // Version, then Sound. A name listed twice in one call is still added once.
    for (const ManagerKind& kind : kStartUpOrder) {
        if (std::find(names.begin(), names.end(), kind.name) == names.end()) continue;
        kind.add(kind.name);
        added_.emplace_back(kind.name);
    }
}

void ShellWorld::RemoveManagers() {
    for (auto it = added_.rbegin(); it != added_.rend(); ++it) facade().RemoveManager(*it);
    // With the list empty, the destructor's own call does nothing after a test has already removed
    // its managers.
    added_.clear();
}

void ShellWorld::WritePackageFile(const std::string& entry, const std::string& content) const {
    testsupport::WriteFile(PackageDir() / entry, content);
}

void ShellWorld::WriteScript(const std::string& name, const std::string& code) const {
    WritePackageFile("assets/data/lua64/" + name, code);
}

// Adds the extension itself, so "Main" becomes resources/scenes/Main.json. WriteScript takes the
// file name as it stands.
void ShellWorld::WriteScene(const std::string& name, const std::string& json) const {
    WritePackageFile("resources/scenes/" + name + ".json", json);
}

// Zero or a negative count runs no frame. At the default step of 0.125, 8 frames make exactly one
// second.
void ShellWorld::Frames(int n) {
    for (int i = 0; i < n; ++i) runtime->Step();
}

shell::GameManager* ShellWorld::Game() {
    return facade().AddManager<shell::GameManager>(ManagerName::Game);
}

shell::LuaManager* ShellWorld::Lua() {
    return facade().AddManager<shell::LuaManager>(ManagerName::Lua);
}

bridge::LuaState& ShellWorld::StartVm() {
    shell::LuaManager* lm = Lua();
    // Any VM from an earlier call is torn down first, so treat a reference that call returned as
    // gone.
    lm->DestroyLua();
    lm->InitStart();
    return *lm->lua();
}

// The name is pasted in without JSON escaping, so it must hold no quote or backslash. "Cube" gives
// {"objects": [{"name": "Cube"}]}.
std::string SceneWithObject(const std::string& object) {
    return R"({"objects": [{"name": ")" + object + R"("}]})";
}

}  // namespace testsupport
