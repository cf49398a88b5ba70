#pragma once
// The one way to make a test world of the shell: an installed package and a home in a
// temporary directory, an App on them, a runtime on a fixed virtual clock, the "GameManager"
// host the registry puts its managers on (kept across scene loads, as the start-up keeps it),
// the shell's classes and hooks installed, and the managers a test asks for, registered in
// the start-up's order. Folder environments (the update's, the networking's ...) build on it
// and add what only their tests need.

#include <filesystem>
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "bridge/lua_state.h"
#include "core/app_facade.h"
#include "core/game_manager.h"
#include "core/manager_name.h"
#include "engine/app.h"
#include "engine/runtime.h"
#include "engine/scene_object.h"
#include "scripting/lua_manager.h"
#include "support/test_support.h"

namespace testsupport {

class ShellWorld {
  public:
    // Exactly representable, so frame times add up without rounding.
    static constexpr double kDt = 0.125;

    struct Options {
        std::string shellJson = "{}";
        engine::Platform platform = engine::Platform::Android;
        bool battleTest = false;
        // The device profile's JSON; empty: none.
        std::string deviceProfile;
        // Creates the "GameManager" host object.
        bool makeHost = true;
        // Seconds per frame of the virtual clock.
        double dt = kDt;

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
        Options& Dt(double seconds) {
            dt = seconds;
            return *this;
        }
    };

    ShellWorld() : ShellWorld(Options{}) {}
    explicit ShellWorld(Options options);
    // Removes the managers it registered, then ends the runtime and the App and puts back the
    // process-wide switches a start-up changes.
    ~ShellWorld();
    ShellWorld(const ShellWorld&) = delete;
    ShellWorld& operator=(const ShellWorld&) = delete;

    // Registers the managers of these registry names (shell::ManagerName) in the order the
    // start-up creates them, whatever order they are named in. A typed pointer comes from the
    // registry's accessors (facade().eventManager() ...).
    void AddManagers(std::initializer_list<std::string_view> names);
    // Removes the managers AddManagers registered, the last created first. Their destroys
    // take effect at the end of the next frame.
    void RemoveManagers();

    std::filesystem::path PackageDir() const { return dir / "package"; }
    std::filesystem::path HomeDir() const { return dir / "home"; }
    std::filesystem::path FilesDir() const { return HomeDir() / "files"; }

    // A file of the package, relative to its root ("assets/data/lua64/Main.lua").
    void WritePackageFile(const std::string& entry, const std::string& content) const;
    void WriteScript(const std::string& name, const std::string& code) const;
    void WriteScene(const std::string& name, const std::string& json) const;

    void Frames(int n = 1);

    shell::AppFacade& facade() const { return shell::AppFacade::Instance(); }
    // The one manager of a test that needs no other, registered on first use.
    shell::GameManager* Game();
    shell::LuaManager* Lua();
    // A fresh VM on the Lua manager.
    bridge::LuaState& StartVm();

    testsupport::TempDir dir{"brakmor-shell"};
    std::unique_ptr<engine::App> app;
    std::unique_ptr<engine::Runtime> runtime;
    engine::SceneObject* host = nullptr;

  private:
    Options options_;
    std::vector<std::string> added_;
};

// A scene file with one root object of the given name.
std::string SceneWithObject(const std::string& object);

}  // namespace testsupport
