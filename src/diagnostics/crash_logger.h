#pragma once
// Captures errors and exceptions from the engine's log stream and uploads each new one as a
// small JSON record to the error-collection endpoint, one upload at a time, in the order they
// occurred. The scripts fill in who and where the player is through the static fields (bound
// to Lua under the same names) and switch the engine's logging with sIsTest.
//
// A record is "<Error|Exception>: <message>\n<stack trace>". Repeats are dropped: a record
// whose stack trace was reported before is not reported again; a record without a stack trace
// is a repeat when its type and message were reported before.
//
// Everything is bounded, so an error whose trace differs every frame cannot grow memory: the
// upload queue holds kMaxQueued records (later ones are dropped, and not counted as reported,
// so one that comes again when there is room is sent), the repeat cache remembers
// kMaxCachedTraces traces (the oldest is forgotten), and a record longer than kMaxRecordBytes
// is cut with a marker. What was dropped or forgotten is counted and said in one warning line
// a minute at most.
//
// Records that could not be delivered (no answer, a server error, a quit or a crash before the
// upload finished) are kept in the application home (CrashStore) and sent on the next start,
// before anything new; a record is kept until an upload of it is answered. Reports of native
// crashes written by NativeCrashHandler are taken in at start as "Exception" records.
//
// Main thread only: the log stream calls listeners on the main thread.

#include <cstddef>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "diagnostics/crash_log_poster.h"
#include "diagnostics/crash_store.h"
#include "engine/behaviour.h"
#include "engine/class_description.h"
#include "engine/handle.h"
#include "engine/log.h"

namespace base {
class HttpClient;
}

namespace engine {
class Package;
class SceneObject;
}  // namespace engine

namespace shell {

class CrashLogger : public engine::Behaviour {
  public:
    template <class D>
    static void Describe(D& d) {
        d.Name("CrashLogger").Base(engine::kClass<engine::Behaviour>);
    }

    static constexpr const char* kEndpointPath = "/updaty2/qv/saverror2.php";
    // Deployment settings (config/shell.json): "endpointHosts.errors" as a whole URL, else
    // "errorHost" (host, or host:port) on the fixed path.
    static constexpr const char* kEndpointSetting = "errors";
    static constexpr const char* kHostSetting = "errorHost";
    // The folder of the application home holding the kept reports and native crash reports.
    static constexpr const char* kStoreFolder = "crash";

    static constexpr std::size_t kMaxQueued = 64;
    static constexpr std::size_t kMaxCachedTraces = 1024;
    static constexpr std::size_t kMaxRecordBytes = 16 * 1024;
    static constexpr double kNoteInterval = 60.0;
    // How long the kept list may differ from the store file before it is written (a record
    // that is delivered within it never touches the disk).
    static constexpr double kStoreDelay = 1.0;

    static inline std::string sBundleID = "com.game.brakmor_lua";
    static inline std::string sUserID = "-1";
    static inline std::string sServerID = "-1";
    static inline bool sInitSuccess = false;
    static inline std::string sVersion;
    static inline std::string server = std::string("http://127.0.0.1:10240") + kEndpointPath;

    // The component, or nullptr before one is created and after it is gone.
    static CrashLogger* instance() { return instance_.Get(); }

    // The test mode. Setting it switches the engine's log stream on or off (off: information
    // and warnings are dropped, errors still flow) and the gateway client's test flag with it;
    // the initial value leaves both as they are.
    static bool sIsTest() { return isTest_; }
    static void SetIsTest(bool isTest);

    // The endpoint a package's settings name; empty when they name none.
    static std::string ServerOf(const engine::Package& package);
    // Sets `server` from the package's settings when they name one. One that is not an
    // http(s) URL is said in a warning; records are then kept and not uploaded.
    static void LoadSettings(const engine::Package& package);
    // The logger on `object`, added when it has none.
    static CrashLogger* Ensure(engine::SceneObject& object);

    CrashLogger();
    ~CrashLogger() override;

    // Listens to the log, becomes `instance`, and takes in what earlier runs left: the kept
    // reports first, then the native crash reports. While another logger is `instance` this
    // one stays idle.
    void Awake() override;
    void Update() override;
    void LateUpdate() override;
    // Writes what is not delivered yet into the store.
    void OnApplicationQuit() override;
    void OnDestroy() override;

    // Queues an upload of the text (cut to kMaxRecordBytes); dropped and counted when the
    // queue is full.
    void AddLog(const std::string& log);
    // One message of the log stream.
    void OnLogMessage(const std::string& message, const std::string& stackTrace,
                      engine::LogType type);

    // Where the store lives; by default the current App's home, folder kStoreFolder. Taking
    // in the earlier runs' reports happens in Awake, so tests set this before.
    static void SetStoreDirOverride(std::optional<std::filesystem::path> dir) {
        storeDirOverride_ = std::move(dir);
    }
    const std::optional<CrashStore>& Store() const { return store_; }

    // Other bounds than kMaxQueued and kMaxCachedTraces (at least 1 each); a smaller cache
    // forgets its oldest traces at once.
    void SetBounds(std::size_t maxQueued, std::size_t maxCachedTraces);
    std::size_t QueuedCount() const { return queue_.size(); }
    bool Uploading() const { return inProgress_ && !inProgress_->isDone; }
    std::size_t KeptCount() const { return kept_.size(); }
    std::size_t CachedTraceCount() const { return cacheOrder_.size(); }
    // Records dropped because the queue or the kept list was full; traces forgotten by the
    // full cache. Both since the component was created.
    std::size_t DroppedRecords() const { return droppedRecords_; }
    std::size_t ForgottenTraces() const { return forgottenTraces_; }

    // The record text of a log message, as it is uploaded.
    static std::string FormatRecord(const std::string& message, const std::string& stackTrace,
                                    engine::LogType type);
    // Cuts a text to at most `limit` bytes (on a character boundary), ending it with
    // "\n[cut: N bytes in all]" (N: the whole text's size).
    static std::string Cut(std::string text, std::size_t limit);

  private:
    struct Kept {
        std::uint64_t id = 0;
        CrashStore::Report report;
    };

    void Remember(std::uint64_t key);
    void Settle();
    void StartNext();
    void NoteDrops();
    bool InProgressUnsent() const;
    std::vector<std::uint64_t> UnsentIds() const;
    std::vector<CrashStore::Report> UnsentReports() const;
    // True when the store holds what is unsent now.
    bool SaveStore(bool now);
    void TakeInEarlierRuns();
    std::uint64_t Queue(std::shared_ptr<CrashLogPoster> poster);

    static inline engine::Handle<CrashLogger> instance_;
    static inline bool isTest_ = true;
    static inline std::optional<std::filesystem::path> storeDirOverride_;

    engine::Log::ListenerId listener_ = 0;
    std::unique_ptr<base::HttpClient> client_;
    // Hashes of the reported keys (the stack trace, or the type and message without one).
    std::unordered_set<std::uint64_t> cache_;
    std::deque<std::uint64_t> cacheOrder_;
    std::deque<std::shared_ptr<CrashLogPoster>> queue_;
    std::shared_ptr<CrashLogPoster> inProgress_;
    // Failed this run, or restored and waiting for their turn (not retried this run).
    std::vector<Kept> kept_;
    std::optional<CrashStore> store_;
    std::vector<std::uint64_t> storedIds_;
    double differentSince_ = -1;
    bool saveNow_ = false;
    std::uint64_t nextId_ = 1;

    std::size_t droppedRecords_ = 0;
    std::size_t forgottenTraces_ = 0;
    std::size_t maxQueued_ = kMaxQueued;
    std::size_t maxCachedTraces_ = kMaxCachedTraces;
    std::size_t notedDropped_ = 0;
    std::size_t notedForgotten_ = 0;
    double lastNote_ = -1e18;
    // The native crash report being taken in, for the record its log line makes.
    std::string intakeCrashFile_;
};

}  // namespace shell
