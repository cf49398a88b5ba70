#pragma once
// The version manager (registry name "Versionmanager"). The update procedure starts its check,
// StartUpdateVersion, as a routine on the game manager: the client check through the central
// gateway and the first server's client-version endpoint, then the resource check against the
// update server, then, when packages are needed, the package job on the thread manager. Every
// stage reports through the event "ui_on_versionupdate_message", whose parameter is a
// MessageStruct (scripts see the table {e = <number>, param = {...}}). When everything is
// current it switches to "ProcInit". It also owns the start-up clean-up of stale downloaded
// data and, while a package is in progress, applies the mobile-network rule every frame.

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "base/json.h"
#include "core/manager.h"
#include "core/script_value.h"
#include "engine/routine.h"
#include "update/message.h"
#include "update/package_job.h"

namespace shell {

class VersionManager : public Manager {
  public:
    static constexpr const char* VERSION_FILE = "version.txt";
    static constexpr const char* VERSION_INFO_FILE = "versioninfo.txt";
    // The event every update message goes out on.
    static constexpr const char* UPDATE_MESSAGE_EVENT = "ui_on_versionupdate_message";
    // The URL configuration: {"downLoadServerUrl": ..., "downLoadUrl": ...}.
    static constexpr const char* URL_CONFIG_PATH = "res/internal/config/configurl.txt";
    // Settings store keys.
    static constexpr const char* RES_COMPLETE_KEY = "ResComplete";
    static constexpr const char* DATA_VERSION_LUA_KEY = "data_version_lua";
    static constexpr const char* FORCE_UPDATE_KEY = "ForceUpdate114";
    // Time limit of the client-version and update-query requests.
    static constexpr int kRequestTimeoutMs = 20000;

    static constexpr std::int32_t maxDownloadRetryTime = PackageJob::maxDownloadRetryTime;

    // The raw text of the last server-list answer, kept for the scripts.
    static inline std::string loadServerListResponse;

    // Shared with the package job's thread and the scripts; the same atomics the job reads.
    static inline std::atomic<std::int32_t>& m_DownloadCount = PackageJob::m_DownloadCount;
    static inline std::atomic<bool>& running = PackageJob::running;
    static inline std::atomic<bool>& downloading = PackageJob::downloading;
    static inline std::atomic<bool>& pauseDownload = PackageJob::pauseDownload;
    static inline std::atomic<bool>& useMobileData = PackageJob::useMobileData;
    static inline std::atomic<std::int64_t>& curDownLoadSize = PackageJob::curDownLoadSize;

    VersionManager();
    ~VersionManager() override;

    bool isUpdateVersion() const { return true; }

    // Per frame: the mobile-network rule while a package is in progress.
    void Update() override;
    // A package held by the mobile-network rule would keep the job, and so the quit, waiting
    // for ever: quitting stops it.
    void OnApplicationQuit() override;
    void OnDestroy() override;

    // The whole check; ends by switching to "ProcInit" or after a failure message.
    engine::Routine StartUpdateVersion();
    // Starts StartUpdateVersion on the game manager's component (the retry buttons, the scripts).
    void RestartUpdateVersion();
    // Whether the client build may run at all.
    static engine::RoutineOf<bool> RequestCurClientVersion();
    // Whether the resources are current (already, or after the package job succeeded).
    engine::RoutineOf<bool> UpdateVersion();

    // The start-up clean-up: throws the downloaded data away when it is older than the
    // installed package (or once for the build that forces it).
    void ClearOldData();
    // Deletes the plain files and the downloaded data folders of the persistent data directory,
    // all but the test-mode marker file the package names.
    static void ClearDownLoadData();

    // The mobile-network rule once, with the current reachability.
    static void CheckCanDownload();
    // Replaces the package job's hasher with a fresh one.
    void initData() { job_->initData(); }

    // Raises "ui_on_versionupdate_message" with the message; any thread (queued off the main one).
    static void SendUpdateMessage(Message e, std::vector<ScriptValue> param = {});
    // The package job's message sink: its messages go out as the update event.
    static void SendJobMessage(int message, std::vector<ScriptValue> param);

    // "res/version.txt".
    static std::string GetVersionTextPath();
    // "{local}to{new}.zip".
    std::string GetPatchFile(int localVersion, int newVersion) const;
    // "full{new}.zip".
    std::string GetFullFile(int newVersion) const;
    std::string GetDecivePath() const { return "Android/"; }

    // The version in a version file's text: a decimal integer; missing, empty or unreadable
    // text counts as 1.
    static std::int32_t ParseVersionText(const std::string& text);

    // The URL configuration, once loaded (an empty object before).
    const base::Json& urlConfig() const { return urlConfig_; }
    bool urlConfigLoaded() const { return urlConfigLoaded_; }

    // The package job's retry state and hasher size.
    std::int32_t downloadRetryTime() const { return job_->downloadRetryTime.load(); }
    void setDownloadRetryTime(std::int32_t v) { job_->downloadRetryTime = v; }
    std::int32_t downloadRetryInterval() const { return job_->downloadRetryInterval.load(); }
    void setDownloadRetryInterval(std::int32_t v) { job_->downloadRetryInterval = v; }
    std::int64_t md5ReadSize() const { return job_->md5ReadSize(); }

    // The one package job of the process (its clock and reachability may be replaced; the data
    // directory and package address are set by every resource check).
    PackageJob& packageJob() { return *job_; }

  private:
    // Loads the URL configuration when it is not loaded yet; false (and CheckVersionFailed)
    // when it is missing or malformed.
    bool LoadUrlConfig();

    base::Json urlConfig_ = base::Json::object();
    bool urlConfigLoaded_ = false;
    // Shared with the job's thread so that a job still running keeps its state alive.
    std::shared_ptr<PackageJob> job_;
};

}  // namespace shell
