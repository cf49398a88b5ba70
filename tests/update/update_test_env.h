#pragma once
// Shared by the version check and update procedure tests: the shell's test world with the
// managers the update uses, brakmor-devserver as a child serving a content directory, and a record
// of every update message in the order the main thread received it.

#include <chrono>
#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "base/files.h"
#include "base/json.h"
#include "base/zip_writer.h"
#include "core/app_facade.h"
#include "core/event_manager.h"
#include "core/game_manager.h"
#include "core/host_config.h"
#include "core/manager_name.h"
#include "core/thread_manager.h"
#include "net/http/http_manager.h"
#include "net/net_test_util.h"
#include "resources/resource_manager.h"
#include "scripting/lua_manager.h"
#include "support/shell/shell_world.h"
#include "support/test_support.h"
#include "update/message_struct.h"
#include "update/package_job.h"
#include "update/version_info.h"
#include "update/version_manager.h"

namespace updatetest {

namespace fs = std::filesystem;
using shell::Message;
using shell::MessageStruct;

// A package archive of the given entries, stored uncompressed.
inline std::string Zip(const std::vector<std::pair<std::string, std::string>>& entries) {
    auto zip = base::ZipWriter::CreateInMemory();
    if (!zip.IsOk()) throw std::runtime_error("cannot make a zip");
    for (const auto& [name, data] : entries) {
        if (!zip->AddBytes(name, data, base::ZipCompression::Store).IsOk())
            throw std::runtime_error("zip add");
    }
    auto bytes = zip->CloseToBytes();
    if (!bytes.IsOk()) throw std::runtime_error("zip close");
    return std::string(bytes->begin(), bytes->end());
}

// Puts the update globals back the way a fresh process has them.
inline void ResetUpdateGlobals() {
    shell::VersionInfo::resVersion = 1;
    shell::VersionInfo::localPatchVer = 0;
    shell::VersionInfo::onlinePatchVer = 0;
    shell::VersionInfo::cppVersion = 190;
    shell::VersionInfo::coreVersion = 1;
    shell::PackageJob::m_DownloadCount = 0;
    shell::PackageJob::running = false;
    shell::PackageJob::downloading = false;
    shell::PackageJob::pauseDownload = false;
    shell::PackageJob::useMobileData = false;
    shell::PackageJob::curDownLoadSize = 0;
    shell::VersionManager::loadServerListResponse.clear();
}

class UpdateEnv {
  public:
    struct Options {
        testsupport::ShellWorld::Options shell;
        // update.json of the content directory; empty: the server runs without one.
        std::string updateJson;
        std::vector<std::pair<std::string, std::string>> packages;
        bool startServer = true;
        // More of the server's command line ("--sign-key", path).
        std::vector<std::string> serverArgs;
    };

    UpdateEnv() : UpdateEnv(Options()) {}
    explicit UpdateEnv(Options options) : env(options.shell) {
        ResetUpdateGlobals();
        savedCenterHost_ = shell::HostConfig::centerHost;
        for (const auto& [name, data] : options.packages)
            testsupport::WriteFile(content.Path() / name, data);
        if (!options.updateJson.empty())
            testsupport::WriteFile(content.Path() / "update.json", options.updateJson);
        if (options.startServer) {
            std::vector<std::string> args{"--content", content.Path().string()};
            args.insert(args.end(), options.serverArgs.begin(), options.serverArgs.end());
            server.emplace(std::move(args));
            shell::HostConfig::centerHost = server->Gateway();
            WriteUrlConfig(server->Service("update"), "http://127.0.0.1:1/unused/");
        }
        env.AddManagers({shell::ManagerName::Version, shell::ManagerName::Lua,
                         shell::ManagerName::Resource, shell::ManagerName::Game,
                         shell::ManagerName::Thread, shell::ManagerName::Event,
                         shell::ManagerName::HTTP});
        auto& facade = env.facade();
        version = facade.versionManager();
        lua = facade.luaManager();
        resources = facade.resourceManager();
        game = facade.gameManager();
        threads = facade.threadManager();
        events = facade.eventManager();
        http = facade.httpManager();
        events->RegisterEvent(shell::VersionManager::UPDATE_MESSAGE_EVENT,
                              [this](const shell::ScriptValue& v) {
                                  const MessageStruct* m = v.GetObject<MessageStruct>();
                                  std::lock_guard lock(mutex_);
                                  messages_.push_back(m ? *m : MessageStruct{});
                              });
        // The job's pauses take no virtual time; the hold poll still yields its thread.
        shell::PackageJob::Config config = version->packageJob().config();
        config.sleep = [](std::chrono::milliseconds d) {
            if (d >= std::chrono::milliseconds(100))
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
        };
        version->packageJob().SetConfig(config);
        version->setDownloadRetryInterval(0);
    }

    ~UpdateEnv() {
        shell::PackageJob::running = false;  // a job still running ends at its next block
        if (threads) threads->WaitIdle();
        env.RemoveManagers();
        // The destroys take effect now, closing the HTTP connections before the server stops.
        env.Frames();
        shell::HostConfig::centerHost = savedCenterHost_;
        ResetUpdateGlobals();
    }

    void WriteUrlConfig(const std::string& serverUrl, const std::string& downLoadUrl) {
        env.WritePackageFile("assets/data/res/internal/config/configurl.txt",
                             R"({"downLoadServerUrl":")" + serverUrl + R"(","downLoadUrl":")" +
                                 downLoadUrl + R"("})");
    }
    fs::path DataDir() const { return env.FilesDir() / "data"; }
    void WriteDataVersion(int v) {
        testsupport::WriteFile(DataDir() / "res" / "version.txt", std::to_string(v));
    }
    void WritePackageVersion(int v) {
        env.WritePackageFile("assets/data/res/version.txt", std::to_string(v));
    }

    // A fault switch of the server ("md5=wrong").
    void Switch(const std::string& query) { nettest::HttpGet(server->Control() + "?" + query); }

    // Steps frames until `done` holds, yielding a millisecond between frames so that the
    // server and the job's thread get on. The bound only keeps a broken case from hanging.
    bool FramesUntil(const std::function<bool()>& done, int maxFrames = 20000) {
        for (int i = 0; i < maxFrames; ++i) {
            if (done()) return true;
            env.Frames();
            std::this_thread::sleep_for(std::chrono::microseconds(500));
        }
        return done();
    }

    // Runs one StartUpdateVersion pass to its end.
    engine::RoutineHandle RunCheck() {
        engine::RoutineHandle h = game->StartRoutine(version->StartUpdateVersion());
        EXPECT_TRUE(FramesUntil([&] { return h.IsDone(); })) << "the check did not end";
        env.Frames(2);  // messages queued by the job's thread arrive
        return h;
    }

    std::vector<MessageStruct> Messages() const {
        std::lock_guard lock(mutex_);
        return messages_;
    }
    std::vector<Message> Kinds() const {
        std::vector<Message> out;
        for (const auto& m : Messages()) out.push_back(m.e);
        return out;
    }
    // The kinds without the progress messages (Download, Unzip), which come in varying numbers.
    std::vector<Message> Milestones() const {
        std::vector<Message> out;
        for (Message m : Kinds())
            if (m != Message::Download && m != Message::Unzip) out.push_back(m);
        return out;
    }
    std::optional<MessageStruct> Last() const {
        auto all = Messages();
        if (all.empty()) return std::nullopt;
        return all.back();
    }
    void ClearMessages() {
        std::lock_guard lock(mutex_);
        messages_.clear();
    }
    std::optional<std::string> StateName() const { return game->CurrentStateName(); }
    int Setting(const char* key, int otherwise = -1) const {
        return env.app->Settings().GetInt(key, otherwise);
    }

    testsupport::TempDir content{"brakmor-content"};
    testsupport::ShellWorld env;
    std::optional<nettest::DevServer> server;
    shell::VersionManager* version = nullptr;
    shell::LuaManager* lua = nullptr;
    shell::ResourceManager* resources = nullptr;
    shell::GameManager* game = nullptr;
    shell::ThreadManager* threads = nullptr;
    shell::EventManager* events = nullptr;
    shell::HttpManager* http = nullptr;

  private:
    mutable std::mutex mutex_;
    std::vector<MessageStruct> messages_;
    std::string savedCenterHost_;
};

// Every file below `dir`, relative, with its content, for comparing before and after.
inline std::vector<std::pair<std::string, std::string>> Snapshot(const fs::path& dir) {
    std::vector<std::pair<std::string, std::string>> out;
    std::error_code ec;
    if (!fs::exists(dir, ec)) return out;
    for (const auto& e : fs::recursive_directory_iterator(dir)) {
        if (e.is_regular_file())
            out.emplace_back(fs::relative(e.path(), dir).string(), testsupport::ReadFile(e.path()));
        else
            out.emplace_back(fs::relative(e.path(), dir).string() + "/", "");
    }
    std::sort(out.begin(), out.end());
    return out;
}

}  // namespace updatetest
