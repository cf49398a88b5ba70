/*
 * Turns error lines of the log stream into records and moves each through a queue, a single upload
 * slot and, on failure, a kept list. Awake sets up the listener, the HTTP client and the store,
 * then queues what earlier runs left. From then on Update drives everything: it polls the client,
 * settles a finished upload, starts the next and brings the store in line. The store is compared
 * by record ids, which are given out per run, so queue, slot and kept list together must always
 * describe what is unsent.
 */
#include "diagnostics/crash_logger.h"

#include <algorithm>
#include <functional>
#include <system_error>
#include <utility>

#include "base/http_client.h"
#include "diagnostics/native_crash_handler.h"
#include "engine/app.h"
#include "engine/package.h"
#include "engine/scene_object.h"
#include "engine/time.h"
#include "net/http/http_manager.h"

namespace shell {
namespace {

namespace fs = std::filesystem;

const char* RecordTypeName(engine::LogType type) {
    return type == engine::LogType::Exception ? "Exception" : "Error";
}

// With a trace, message and type are ignored: two errors with different texts but the same trace
// count as one.
std::uint64_t KeyOf(const std::string& message, const std::string& stackTrace,
                    engine::LogType type) {
    if (!stackTrace.empty()) return std::hash<std::string_view>{}(stackTrace);
    // Without a trace the message tells the errors apart; the salt keeps such keys apart from
    // a trace that happens to read like the message.
    std::string key = RecordTypeName(type);
    key += '\x1f';
    key += message;
    // std::hash gives a string and a string_view of the same characters the same value, so only
    // the salt separates the two kinds of key.
    return std::hash<std::string>{}(key) ^ 0x9e3779b97f4a7c15ull;
}

}  // namespace

void CrashLogger::SetIsTest(bool isTest) {
    isTest_ = isTest;
    engine::Log::SetEnabled(isTest);
    HttpManager::SetTestMode(isTest);
}

namespace {

// An empty url means that the package names no endpoint.
struct EndpointSetting {
    std::string name;  // as the warning names it
    std::string url;
};

// The whole URL under "endpointHosts" wins. If it is missing, empty or not a string, the host
// setting is tried, with plain http and the fixed path.
EndpointSetting EndpointOf(const engine::Package& package) {
    const base::Json& config = package.Config();
    if (auto hosts = config.find("endpointHosts"); hosts != config.end() && hosts->is_object()) {
        if (auto url = hosts->find(CrashLogger::kEndpointSetting);
            url != hosts->end() && url->is_string() && !url->get<std::string>().empty())
            return {std::string("endpointHosts.") + CrashLogger::kEndpointSetting,
                    url->get<std::string>()};
    }
    const std::string host = package.ConfigString(CrashLogger::kHostSetting);
    if (host.empty()) return {};
    return {CrashLogger::kHostSetting, "http://" + host + CrashLogger::kEndpointPath};
}

}  // namespace

std::string CrashLogger::ServerOf(const engine::Package& package) {
    return EndpointOf(package).url;
}

// Posters copy `server` when they are initialised, so this has to run before Awake for the records
// of earlier runs to go to the configured endpoint; a later change reaches only records captured
// after it.
void CrashLogger::LoadSettings(const engine::Package& package) {
    EndpointSetting setting = EndpointOf(package);
    if (setting.url.empty()) return;
    // Taken all the same: falling back to the built-in endpoint would send a player's errors
    // somewhere the deployment never named. The uploads do not go out, the records wait.
    if (!base::IsHttpUrl(setting.url))
        engine::Log::Warning(std::string(engine::Package::kConfigEntry) +
                             ": the error endpoint \"" + setting.url + "\" (from \"" +
                             setting.name +
                             "\") is not an http:// or https:// URL; error records are kept "
                             "on the device and not uploaded");
    server = std::move(setting.url);
}

CrashLogger* CrashLogger::Ensure(engine::SceneObject& object) {
    if (CrashLogger* existing = object.GetComponent<CrashLogger>()) return existing;
    return object.AddComponent<CrashLogger>();
}

CrashLogger::CrashLogger() = default;

// Covers a logger destroyed without OnDestroy; that method zeroes listener_, so the listener is
// not removed twice.
CrashLogger::~CrashLogger() {
    if (listener_) engine::Log::RemoveListener(listener_);
}

void CrashLogger::Awake() {
    // One logger per process: a second one (a second start component) would report every
    // error twice and send the kept records twice.
    if (CrashLogger* other = instance(); other && other != this) {
        engine::Log::Info("CrashLogger: one exists already on '" + other->Name() +
                          "'; the one on '" + Name() + "' stays idle");
        // Listener, client and store stay unset here, which is why Update, SaveStore and OnDestroy
        // test for them.
        return;
    }
    base::HttpClientSettings settings;
    settings.maxResponseBytes = 64 * 1024;
    client_ = std::make_unique<base::HttpClient>(settings);
    // The listener holds a handle instead of `this`, so a message that arrives after the component
    // is gone is ignored.
    listener_ = engine::Log::AddListener(
        [handle = engine::Handle<CrashLogger>(this)](
            const std::string& message, const std::string& stackTrace, engine::LogType type) {
            if (CrashLogger* self = handle.Get()) self->OnLogMessage(message, stackTrace, type);
        });
    instance_ = engine::Handle<CrashLogger>(this);

    // With neither an override nor a current App there is no store: records are still uploaded,
    // but unsent ones live only in memory.
    if (storeDirOverride_) {
        store_.emplace(*storeDirOverride_);
    } else if (engine::App* app = engine::App::Current()) {
        store_.emplace(app->Home().Root() / kStoreFolder);
    }
    TakeInEarlierRuns();
}

// Queues the stored bodies first, then replays native crashes through the log. The replay needs
// the listener to be registered already, since OnLogMessage is what turns each line into a record.
void CrashLogger::TakeInEarlierRuns() {
    if (!store_) return;
    // A run that ended between saving the store and removing the crash files leaves a crash in
    // both places. Its file is then skipped in the loop below, so it is not reported twice, but
    // still removed at the end.
    std::vector<std::string> takenCrashFiles;
    for (CrashStore::Report& report : store_->Load()) {
        if (!report.crashFile.empty()) takenCrashFiles.push_back(report.crashFile);
        auto poster = std::make_shared<CrashLogPoster>();
        poster->InitKept(server, std::move(report.body));
        poster->crashFile = report.crashFile;
        Queue(poster);
    }
    // These records came from the file, so their new ids count as stored; otherwise the first
    // SaveStore would rewrite the same content.
    storedIds_ = UnsentIds();

    const std::vector<NativeCrashHandler::Report> crashes =
        NativeCrashHandler::Collect(store_->Dir());
    if (crashes.empty()) return;
    for (const NativeCrashHandler::Report& crash : crashes) {
        if (std::find(takenCrashFiles.begin(), takenCrashFiles.end(), crash.file) !=
            takenCrashFiles.end())
            continue;
        // Read by OnLogMessage while Exception runs, so it must be set just for this call; left
        // set, it would tie later, unrelated errors to this crash file.
        intakeCrashFile_ = crash.file;
        engine::Log::Exception(crash.message, crash.stackTrace);
        intakeCrashFile_.clear();
    }
    // Only once the records are in the store, so a kill in between cannot lose one.
    if (SaveStore(true))
        for (const NativeCrashHandler::Report& crash : crashes)
            NativeCrashHandler::Remove(store_->Dir(), crash.file);
}

void CrashLogger::OnLogMessage(const std::string& message, const std::string& stackTrace,
                               engine::LogType type) {
    // This also prevents a loop: the logger and the poster report their own trouble as Info and
    // Warning, which end here and never become records.
    if (type != engine::LogType::Error && type != engine::LogType::Exception) return;
    const std::uint64_t key = KeyOf(message, stackTrace, type);
    if (cache_.count(key)) return;
    // Only what goes into the queue counts as reported: an error dropped from a full queue is
    // sent when it comes again and there is room.
    if (queue_.size() >= maxQueued_) {
        ++droppedRecords_;
        return;
    }
    Remember(key);
    if (intakeCrashFile_.empty()) {
        AddLog(FormatRecord(message, stackTrace, type));
        return;
    }
    // Does what AddLog does, plus the crash file name, which is saved with the record and lets the
    // next start recognise the file as taken.
    auto poster = std::make_shared<CrashLogPoster>();
    poster->Init(server, Cut(FormatRecord(message, stackTrace, type), kMaxRecordBytes));
    poster->crashFile = intakeCrashFile_;
    Queue(poster);
}

// Zero is raised to 1. A smaller queue bound does not trim what is already queued; new records are
// refused until the queue has drained below it.
void CrashLogger::SetBounds(std::size_t maxQueued, std::size_t maxCachedTraces) {
    maxQueued_ = std::max<std::size_t>(1, maxQueued);
    maxCachedTraces_ = std::max<std::size_t>(1, maxCachedTraces);
    while (cacheOrder_.size() > maxCachedTraces_) {
        cache_.erase(cacheOrder_.front());
        cacheOrder_.pop_front();
        ++forgottenTraces_;
    }
}

// cache_ answers lookups and cacheOrder_ holds the same keys by age, so both must change together.
// A repeat does not renew its key: with room for 2, keys A, B, A, C forget A, and the next A is
// reported again.
void CrashLogger::Remember(std::uint64_t key) {
    if (!cache_.insert(key).second) return;
    cacheOrder_.push_back(key);
    if (cacheOrder_.size() > maxCachedTraces_) {
        cache_.erase(cacheOrder_.front());
        cacheOrder_.pop_front();
        ++forgottenTraces_;
    }
}

std::string CrashLogger::FormatRecord(const std::string& message, const std::string& stackTrace,
                                      engine::LogType type) {
    std::string record = RecordTypeName(type);
    // The 3 extra bytes are the colon, the space and the newline.
    record.reserve(record.size() + message.size() + stackTrace.size() + 3);
    record += ": ";
    record += message;
    record += '\n';
    record += stackTrace;
    return record;
}

std::string CrashLogger::Cut(std::string text, std::size_t limit) {
    if (text.size() <= limit) return text;
    // The marker goes inside the limit; a cut through a UTF-8 sequence backs up to its start.
    std::string marker = "\n[cut: " + std::to_string(text.size()) + " bytes in all]";
    // For 20000 bytes and a limit of 16384 the marker takes 26, so keep is 16358. text[keep] is
    // the first byte to go; if it is a UTF-8 continuation byte, the loop below moves back to the
    // start of that character.
    std::size_t keep = limit > marker.size() ? limit - marker.size() : 0;
    while (keep > 0 && (static_cast<unsigned char>(text[keep]) & 0xC0) == 0x80) --keep;
    text.resize(keep);
    text += marker;
    return text;
}

// No repeat check here: a text passed in directly is queued each time, even if it was sent before.
void CrashLogger::AddLog(const std::string& log) {
    auto poster = std::make_shared<CrashLogPoster>();
    poster->Init(server, Cut(log, kMaxRecordBytes));
    Queue(poster);
}

// Returns the record's id, or 0 when the queue is full; nextId_ starts at 1, so 0 is never a real
// id. The poster gets a plain pointer to the client, which the logger keeps owning.
std::uint64_t CrashLogger::Queue(std::shared_ptr<CrashLogPoster> poster) {
    if (queue_.size() >= maxQueued_) {
        ++droppedRecords_;
        return 0;
    }
    poster->id = nextId_++;
    poster->client = client_.get();
    queue_.push_back(std::move(poster));
    return queue_.back()->id;
}

// The order matters: Settle frees the upload slot that StartNext fills, and SaveStore comes last
// so that it compares the store with the state after both.
void CrashLogger::Update() {
    if (client_) client_->Poll();
    Settle();
    StartNext();
    NoteDrops();
    SaveStore(false);
}

void CrashLogger::LateUpdate() {
    if (client_) client_->Poll();
}

// Empties the slot once the upload is done. Sent and Rejected records are let go; a Failed one
// moves to the kept list, which is stored but not queued again in this run.
void CrashLogger::Settle() {
    if (!inProgress_ || !inProgress_->isDone) return;
    std::shared_ptr<CrashLogPoster> done = std::move(inProgress_);
    if (done->outcome == CrashLogPoster::Outcome::Failed) {
        kept_.push_back({done->id, {done->Body(), done->crashFile}});
        if (kept_.size() > CrashStore::kMaxReports) {
            kept_.erase(kept_.begin());
            ++droppedRecords_;
        }
    } else if (std::find(storedIds_.begin(), storedIds_.end(), done->id) != storedIds_.end()) {
        // A kept record is answered: out of the store at once, so it is sent once.
        saveNow_ = true;
    }
}

// Moving a record from the queue to the slot leaves UnsentIds unchanged, so starting an upload
// causes no write.
void CrashLogger::StartNext() {
    if (inProgress_ || queue_.empty()) return;
    inProgress_ = std::move(queue_.front());
    queue_.pop_front();
    inProgress_->client = client_.get();
    StartRoutine(inProgress_->PostErrorLog());
}

// The counters only grow and the note gives the difference: after a note at 5 drops, the next one
// at 12 says 7. lastNote_ starts far in the past, so the first note is not delayed.
void CrashLogger::NoteDrops() {
    if (droppedRecords_ == notedDropped_ && forgottenTraces_ == notedForgotten_) return;
    const double now = engine::Time::UnscaledTime();
    if (now - lastNote_ < kNoteInterval) return;
    engine::Log::Warning(
        "CrashLogger: since the last note " + std::to_string(droppedRecords_ - notedDropped_) +
        " error records dropped (the upload queue holds " + std::to_string(maxQueued_) + ") and " +
        std::to_string(forgottenTraces_ - notedForgotten_) +
        " reported traces forgotten (the repeat cache holds " + std::to_string(maxCachedTraces_) +
        ")");
    notedDropped_ = droppedRecords_;
    notedForgotten_ = forgottenTraces_;
    lastNote_ = now;
}

// Between isDone and Settle a finished upload still sits in the slot; it counts as unsent only if
// it failed.
bool CrashLogger::InProgressUnsent() const {
    return inProgress_ &&
           (!inProgress_->isDone || inProgress_->outcome == CrashLogPoster::Outcome::Failed);
}

// The kept list, the upload in progress and the queue, oldest first; the store holds the
// newest kMaxReports of them (older ones are still sent this run if they can be). Comparing
// the ids is the per-frame work; the bodies are built only for a write.
std::vector<std::uint64_t> CrashLogger::UnsentIds() const {
    std::vector<std::uint64_t> ids;
    for (const Kept& k : kept_) ids.push_back(k.id);
    if (InProgressUnsent()) ids.push_back(inProgress_->id);
    for (const auto& p : queue_) ids.push_back(p->id);
    if (ids.size() > CrashStore::kMaxReports)
        ids.erase(ids.begin(),
                  ids.begin() + static_cast<std::ptrdiff_t>(ids.size() - CrashStore::kMaxReports));
    return ids;
}

// Must list and trim exactly as UnsentIds does, because SaveStore writes these reports but
// remembers those ids.
std::vector<CrashStore::Report> CrashLogger::UnsentReports() const {
    std::vector<CrashStore::Report> reports;
    for (const Kept& k : kept_) reports.push_back(k.report);
    if (InProgressUnsent()) reports.push_back({inProgress_->Body(), inProgress_->crashFile});
    for (const auto& p : queue_) reports.push_back({p->Body(), p->crashFile});
    if (reports.size() > CrashStore::kMaxReports)
        reports.erase(reports.begin(),
                      reports.begin() +
                          static_cast<std::ptrdiff_t>(reports.size() - CrashStore::kMaxReports));
    return reports;
}

// Waits for a difference to last kStoreDelay unless forced by `now` or saveNow_. A record queued
// at 10.0 s and answered at 10.4 s makes the ids match again and is never written; unanswered, it
// is written in the first frame from 11.0 s on.
bool CrashLogger::SaveStore(bool now) {
    if (!store_) return false;
    std::vector<std::uint64_t> ids = UnsentIds();
    if (ids == storedIds_) {
        differentSince_ = -1;
        saveNow_ = false;
        return true;
    }
    const double t = engine::Time::UnscaledTime();
    if (differentSince_ < 0) differentSince_ = t;
    if (!now && !saveNow_ && t - differentSince_ < kStoreDelay) return false;
    // Reset before the write, so after a failed save the delay starts afresh instead of the disk
    // being tried every frame. storedIds_ changes only on success, which keeps the difference
    // visible.
    differentSince_ = -1;
    saveNow_ = false;
    if (!store_->Save(UnsentReports())) return false;
    storedIds_ = std::move(ids);
    return true;
}

void CrashLogger::OnApplicationQuit() {
    SaveStore(true);
}

void CrashLogger::OnDestroy() {
    SaveStore(true);
    if (listener_) engine::Log::RemoveListener(listener_);
    listener_ = 0;
    // An idle second logger must not clear the handle of the active one.
    if (instance_.Get() == this) instance_ = {};
}

}  // namespace shell
