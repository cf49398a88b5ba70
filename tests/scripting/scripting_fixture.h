#pragma once
// A small installed world for scripting tests: an App on a package directory and a home in a
// temporary directory, a runtime on the virtual clock, the "GameManager" object with the Lua
// manager registered, and helpers to place scripts in the package or in the downloaded data.

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "boot/main_battle_test.h"
#include "boot/start_up.h"
#include "core/app_facade.h"
#include "engine/app.h"
#include "engine/log.h"
#include "engine/runtime.h"
#include "engine/scene_object.h"
#include "resources/load_manager.h"
#include "scripting/lua_manager.h"
#include "support/test_support.h"

namespace scriptingtest {

// Collects log lines while alive.
class LogLines {
  public:
    struct Line {
        std::string message;
        std::string stack;
        engine::LogType type;
    };
    LogLines() {
        id_ = engine::Log::AddListener(
            [this](const std::string& m, const std::string& st, engine::LogType t) {
                std::lock_guard lock(mutex_);
                lines_.push_back({m, st, t});
            });
    }
    ~LogLines() { engine::Log::RemoveListener(id_); }
    std::vector<Line> All() const {
        std::lock_guard lock(mutex_);
        return lines_;
    }
    std::vector<std::string> Of(engine::LogType type) const {
        std::vector<std::string> out;
        for (const auto& l : All())
            if (l.type == type) out.push_back(l.message);
        return out;
    }
    bool Has(engine::LogType type, std::string_view text) const {
        for (const auto& m : Of(type))
            if (m.find(text) != std::string::npos) return true;
        return false;
    }

  private:
    mutable std::mutex mutex_;
    std::vector<Line> lines_;
    engine::Log::ListenerId id_ = 0;
};

class World {
  public:
    // `packageDir` is below the temporary directory, two levels down, so the battle-test
    // folder "<package>/../../CfgData" stays inside it.
    World() : package_(tmp_ / "install" / "app" / "package"), home_(tmp_ / "home") {
        shell::InstallShell();
        std::filesystem::create_directories(package_ / "assets" / "data");
        testsupport::WriteFile(package_ / "config" / "shell.json", "{}");
        engine::AppOptions options;
        options.packagePath = package_;
        options.home = home_;
        options.logToFile = false;
        app_ = std::make_unique<engine::App>(options);
        engine::RuntimeOptions ro;
        ro.clock = engine::ClockMode::Fixed;
        ro.fixedDt = 0.1;
        runtime_ = std::make_unique<engine::Runtime>(ro);
        host_ = engine::SceneObject::Create("GameManager");
        manager_ =
            shell::AppFacade::Instance().AddManager<shell::LuaManager>(shell::ManagerName::Lua);
    }
    ~World() {
        shell::MainBattleTest::isBattleTest = false;
        shell::LoadManager::loadFromEditor = false;
        runtime_.reset();
        app_.reset();
    }

    // A file of the installed package below assets/data/ ("lua64/Main.lua").
    void PackageFile(const std::string& rel, std::string_view content) {
        testsupport::WriteFile(package_ / "assets" / "data" / rel, content);
    }
    // A file of the downloaded data below <persistent data>/data/.
    void DataFile(const std::string& rel, std::string_view content) {
        testsupport::WriteFile(DataDir() / rel, content);
    }
    std::filesystem::path DataDir() const {
        return std::filesystem::path(app_->PersistentDataPath()) / "data";
    }
    std::filesystem::path PackageDir() const { return package_; }
    std::filesystem::path TempPath() const { return tmp_.Path(); }

    engine::App& app() { return *app_; }
    engine::Runtime& runtime() { return *runtime_; }
    engine::SceneObject& host() { return *host_; }
    shell::LuaManager& manager() { return *manager_; }
    bridge::LuaState& lua() { return *manager_->lua(); }
    // Starts a VM (with the bridge support scripts built in, the package needs none).
    bridge::LuaState& StartLua() {
        manager_->InitStart();
        return lua();
    }
    void Frames(int n) {
        for (int i = 0; i < n; ++i) runtime_->Step();
    }

  private:
    testsupport::TempDir tmp_{"brakmor-scripting"};
    std::filesystem::path package_;
    std::filesystem::path home_;
    std::unique_ptr<engine::App> app_;
    std::unique_ptr<engine::Runtime> runtime_;
    engine::SceneObject* host_ = nullptr;
    shell::LuaManager* manager_ = nullptr;
};

}  // namespace scriptingtest
