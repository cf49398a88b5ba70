#pragma once
// The package job: downloads each resource package the version check lists into the data
// directory (resuming a partial archive, also one left by an earlier run), verifies it against
// the announced MD5, unpacks it there, deletes the archive and finally records the new resource
// version in res/version.txt. It runs on one worker thread of the thread manager; the flags it
// shares with the main thread (the per-frame mobile-network rule, the scripts) are atomics.
//
// A package is applied all or nothing as far as the version goes. It is unpacked into a
// staging folder inside the data directory and flushed to disk; only then are its files moved
// into place, the version file it carries last of all, and the archive deleted. A failure
// throws the staging folder away and leaves the data directory as it was; a crash at any
// point leaves either the old version, with the archive still there for the next start to
// apply again, or the new version complete.
//
// The version manager owns one PackageJob for the life of the process, so the running hash
// and md5ReadSize carry over between passes, and forwards the messages it raises as the
// update event.

#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/http_client.h"
#include "base/md5.h"
#include "base/result.h"
#include "base/zip_extractor.h"
#include "core/script_value.h"
#include "core/thread_job.h"
#include "core/thread_manager.h"
#include "engine/app.h"
#include "update/download_result.h"
#include "update/message.h"

namespace shell {

class PackageJob {
  public:
    // The update messages this job sends (Download ... Finish).
    using MessageId = Message;
    // Receives every message with its parameters; called on the job thread for all but the
    // mobile-network ones (which come from CheckCanDownload's thread). The event manager
    // queues them for the main thread.
    using MessageSink = std::function<void(int message, std::vector<ScriptValue> param)>;

    // One entry of the update server's package list.
    struct Package {
        std::string file;
        std::int64_t size = 0;
        std::string md5;
    };

    struct Config {
        // The persistent data directory (LoadManager::GetFullPath("", Data)).
        std::filesystem::path dataDir;
        // Base address of the package files ("downLoadUrl" as replaced by the server's "host").
        std::string downLoadUrl;
        MessageSink send;
        // Current reachability; defaults to engine::App::InternetReachability of the running app.
        std::function<engine::NetworkReachability()> reachability;
        // Sleeps of the retry pause, the hold poll and the pause after each read; tests swap in
        // a virtual clock. Default: the real clock, where back-to-back short pauses of one
        // length keep a fixed beat (the work between them counts towards the next one).
        std::function<void(std::chrono::milliseconds)> sleep;
        // The caps of the unpack; unset: the running app's deployment settings (defaults
        // without an app).
        std::optional<base::ZipLimits> unzipLimits;
        // The window of the low-speed limit (kLowSpeedWindow); tests shorten it.
        std::chrono::milliseconds lowSpeedWindow{0};
    };

    // Fixed numbers of the transfer.
    static constexpr std::int32_t maxDownloadRetryTime = 5;
    static constexpr std::size_t kBufferSize = 20480;  // transfer block
    static constexpr std::int32_t kMaxEmptyReads = 1200;
    static constexpr std::int64_t kMobileDataThreshold = 104857600;  // 100 MiB
    // An attempt ends when no byte arrives for this long...
    static constexpr std::chrono::milliseconds kReadWriteTimeout{30000};
    // ...and also when less than kLowSpeedLimit bytes a second arrive on average over
    // kLowSpeedWindow: a server that trickles a byte now and then would otherwise hold the
    // download for ever. Such an attempt is a time-out, counted towards maxDownloadRetryTime
    // like any other failed attempt, whatever trickled in (the bytes stay on disk).
    static constexpr std::int64_t kLowSpeedLimit = 1024;
    static constexpr std::chrono::milliseconds kLowSpeedWindow{30000};

    // The staging folder of the unpack, inside the data directory. A package entry below a
    // folder of that name is refused.
    static constexpr const char* kStagingFolder = ".update-staging";
    // The version file, relative to the data directory: moved into place after every other file
    // of a package, and written by the job when all packages are applied.
    static constexpr const char* kVersionFile = "res/version.txt";

    // Shared with the main thread and the scripts.
    static inline std::atomic<std::int32_t> m_DownloadCount{0};
    static inline std::atomic<bool> running{false};
    static inline std::atomic<bool> downloading{false};
    static inline std::atomic<bool> pauseDownload{false};
    static inline std::atomic<bool> useMobileData{false};
    static inline std::atomic<std::int64_t> curDownLoadSize{0};

    std::atomic<std::int32_t> downloadRetryTime{0};
    std::atomic<std::int32_t> downloadRetryInterval{2000};

    explicit PackageJob(Config config);

    void SetConfig(Config config);
    const Config& config() const { return config_; }

    // Applies the mobile-network rule once, then runs the job on a worker of the thread
    // manager; the handle's result is Run's flag. This job must outlive the handle.
    std::shared_ptr<ThreadJob> Start(ThreadManager& threads, std::vector<Package> packages,
                                     std::size_t startIndex, int onlinePatchVer);

    // The whole job: packages from startIndex on, in order, stopping at the first failure; on
    // success writes onlinePatchVer into res/version.txt (atomically) and sends Finish.
    bool Run(const std::vector<Package>& packages, std::size_t startIndex, int onlinePatchVer);

    // One package with retries, verification and unpacking.
    bool UpdatePackage(const std::string& packageName, std::int64_t totalDownloadSize,
                       const std::string& md5Value);
    // One attempt; on Success `fs` holds the open archive, otherwise it is empty.
    DownloadResult Download(const std::string& packageName, std::unique_ptr<std::fstream>& fs,
                            std::int64_t totalDownloadSize);
    // Rebuilds the hasher from the bytes of the archive on disk.
    void ReadZipBlock(std::fstream& fs, bool total);
    // The mobile-network rule; run every frame while `downloading`, and once before the job.
    static void CheckCanDownload(const std::function<engine::NetworkReachability()>& reachability,
                                 const MessageSink& send);
    // The same with this job's reachability and message sink.
    void CheckCanDownload() const;
    // The running app's reachability (local network when there is no app): the default.
    static engine::NetworkReachability CurrentReachability();
    // Replaces the hasher with a fresh one.
    void initData();
    // Ends the job for an application quit: a held or transferring package stops at once,
    // keeps its partial archive for the next start, and no further message or request goes out.
    void Abort();
    bool Aborted() const { return aborted_; }

    std::int64_t md5ReadSize() const { return md5ReadSize_; }
    // The package's URL: base joined with the file name by one '/'.
    std::string PackageUrl(const std::string& packageName) const;
    std::filesystem::path ArchivePath(const std::string& packageName) const;
    // Removes what an unpack that never finished (a killed run) left in the data directory;
    // true when there was something.
    static bool ClearStaging(const std::filesystem::path& dataDir);

  private:
    struct Attempt;

    void Send(MessageId message, std::vector<ScriptValue> param = {}) const;
    void Sleep(std::chrono::milliseconds d) const;
    // UpdatePackage step 4: the checksum against the announced one.
    bool Verify(const std::string& packageName, const std::string& checksum,
                const std::string& md5Value, std::unique_ptr<std::fstream>& fs);
    // UpdatePackage step 5: unpack the verified archive, then delete it.
    bool Unpack(const std::string& packageName);
    // The unpack: into the staging folder, flushed, then moved into place.
    base::Status ApplyArchive(const std::filesystem::path& archive);
    base::ZipLimits UnzipLimits() const;

    // Download's steps, in order (the numbers of its comments).
    void OpenLocalArchive(Attempt& a);
    void CoverWithHasher(Attempt& a);
    void ReportAttempt(const Attempt& a) const;
    DownloadResult Succeed(Attempt& a, std::unique_ptr<std::fstream>& fsOut);
    base::HttpClient::RangeResult Transfer(Attempt& a);
    bool OnHead(Attempt& a, const base::HttpClient::RangeHead& head);
    bool OnChunk(Attempt& a, const std::uint8_t* data, std::size_t size);
    void WriteBlock(Attempt& a);
    static std::string FailureOf(const Attempt& a, const base::HttpClient::RangeResult& result);

    Config config_;
    std::atomic<bool> aborted_{false};
    base::Md5 md5_;
    std::int64_t md5ReadSize_ = 0;
};

}  // namespace shell
