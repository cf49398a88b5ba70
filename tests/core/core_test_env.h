#pragma once
// Shared by the start-up and procedure tests: an installed package in a temporary directory
// (scripts, scenes and templates written by the test), an App on it with its own home, a
// runtime on a fixed virtual clock, and the "GameManager" host the registry finds.

#include <filesystem>
#include <memory>
#include <string>

#include "boot/main_battle_test.h"
#include "boot/start_up.h"
#include "bridge/lua_state.h"
#include "core/app_facade.h"
#include "core/game_manager.h"
#include "core/manager_name.h"
#include "diagnostics/crash_logger.h"
#include "engine/app.h"
#include "engine/engine_test_util.h"
#include "engine/object.h"
#include "engine/runtime.h"
#include "engine/scene_object.h"
#include "scripting/lua_manager.h"
#include "support/test_support.h"

namespace coretest {

// Exactly representable, so frame times add up without rounding.
inline constexpr double kDt = 0.125;

// A scene file with one root object of the given name.
inline std::string SceneWithObject(const std::string& object) {
    return R"({"objects": [{"name": ")" + object + R"("}]})";
}

class ShellEnv {
  public:
    struct Options {
        std::string shellJson = "{}";
        engine::Platform platform = engine::Platform::Android;
        bool battleTest = false;
        // The device profile's JSON; empty: none.
        std::string deviceProfile;
        // Creates the "GameManager" host object (kept across scene loads).
        bool makeHost = true;

        Options& Config(std::string json) {
            shellJson = std::move(json);
            return *this;
        }
        Options& On(engine::Platform p) {
            platform = p;
            return *this;
        }
        Options& BattleTest(bool on = true) {
            battleTest = on;
            return *this;
        }
        Options& Device(std::string json) {
            deviceProfile = std::move(json);
            return *this;
        }
        Options& NoHost() {
            makeHost = false;
            return *this;
        }
    };

    ShellEnv() : ShellEnv(Options{}) {}
    explicit ShellEnv(Options options) {
        shell::InstallShell();
        shell::MainBattleTest::isBattleTest = false;
        testsupport::WriteFile(PackageDir() / "config" / "shell.json", options.shellJson);
        std::filesystem::create_directories(HomeDir() / "files");
        engine::AppOptions appOptions;
        appOptions.packagePath = PackageDir();
        appOptions.home = HomeDir();
        appOptions.platform = options.platform;
        appOptions.battleTest = options.battleTest;
        appOptions.logToFile = false;
        if (!options.deviceProfile.empty()) {
            testsupport::WriteFile(dir / "device.json", options.deviceProfile);
            appOptions.deviceProfile = dir / "device.json";
        }
        app = std::make_unique<engine::App>(appOptions);
        runtime = std::make_unique<engine::Runtime>(enginetest::FixedClock(kDt));
        app->AttachTo(*runtime);
        if (options.makeHost) {
            host = engine::SceneObject::Create("GameManager");
            engine::Object::DontDestroyOnLoad(host);
        }
    }
    ~ShellEnv() {
        runtime.reset();
        app.reset();
        shell::MainBattleTest::isBattleTest = false;
        // A start-up component's test-mode decision switches process-wide state.
        shell::CrashLogger::SetIsTest(true);
    }

    std::filesystem::path PackageDir() const { return dir / "package"; }
    std::filesystem::path HomeDir() const { return dir / "home"; }
    std::filesystem::path FilesDir() const { return HomeDir() / "files"; }

    // A file of the package, relative to its root ("assets/data/lua64/Main.lua").
    void WritePackageFile(const std::string& entry, const std::string& content) const {
        testsupport::WriteFile(PackageDir() / entry, content);
    }
    void WriteScript(const std::string& name, const std::string& code) const {
        WritePackageFile("assets/data/lua64/" + name, code);
    }
    void WriteScene(const std::string& name, const std::string& json) const {
        WritePackageFile("resources/scenes/" + name + ".json", json);
    }

    void Frames(int n = 1) {
        for (int i = 0; i < n; ++i) runtime->Step();
    }

    shell::AppFacade& facade() const { return shell::AppFacade::Instance(); }
    shell::GameManager* Game() {
        return facade().AddManager<shell::GameManager>(shell::ManagerName::Game);
    }
    shell::LuaManager* Lua() {
        return facade().AddManager<shell::LuaManager>(shell::ManagerName::Lua);
    }
    // A fresh VM on the Lua manager.
    bridge::LuaState& StartVm() {
        shell::LuaManager* lm = Lua();
        lm->DestroyLua();
        lm->InitStart();
        return *lm->lua();
    }

    testsupport::TempDir dir{"brakmor-core"};
    std::unique_ptr<engine::App> app;
    std::unique_ptr<engine::Runtime> runtime;
    engine::SceneObject* host = nullptr;
};

}  // namespace coretest
