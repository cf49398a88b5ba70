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

std::uint64_t KeyOf(const std::string& message, const std::string& stackTrace,
                    engine::LogType type) {
    if (!stackTrace.empty()) return std::hash<std::string_view>{}(stackTrace);
    // Without a trace the message tells the errors apart; the salt keeps such keys apart from
    // a trace that happens to read like the message.
    std::string key = RecordTypeName(type);
    key += '\x1f';
    key += message;
    return std::hash<std::string>{}(key) ^ 0x9e3779b97f4a7c15ull;
}

}  // namespace

void CrashLogger::SetIsTest(bool isTest) {
    isTest_ = isTest;
    engine::Log::SetEnabled(isTest);
    HttpManager::SetTestMode(isTest);
}

std::string CrashLogger::ServerOf(const engine::Package& package) {
    const base::Json& config = package.Config();
    if (auto hosts = config.find("endpointHosts"); hosts != config.end() && hosts->is_object()) {
        if (auto url = hosts->find(kEndpointSetting);
            url != hosts->end() && url->is_string() && !url->get<std::string>().empty())
            return url->get<std::string>();
    }
    const std::string host = package.ConfigString(kHostSetting);
    if (host.empty()) return {};
    return "http://" + host + kEndpointPath;
}

void CrashLogger::LoadSettings(const engine::Package& package) {
    if (std::string url = ServerOf(package); !url.empty()) server = std::move(url);
}

CrashLogger* CrashLogger::Ensure(engine::SceneObject& object) {
    if (CrashLogger* existing = object.GetComponent<CrashLogger>()) return existing;
    return object.AddComponent<CrashLogger>();
}

CrashLogger::CrashLogger() = default;

CrashLogger::~CrashLogger() {
    if (listener_) engine::Log::RemoveListener(listener_);
}

void CrashLogger::Awake() {
    base::HttpClientSettings settings;
    settings.maxResponseBytes = 64 * 1024;
    client_ = std::make_unique<base::HttpClient>(settings);
    listener_ = engine::Log::AddListener(
        [handle = engine::Handle<CrashLogger>(this)](
            const std::string& message, const std::string& stackTrace, engine::LogType type) {
            if (CrashLogger* self = handle.Get()) self->OnLogMessage(message, stackTrace, type);
        });
    instance_ = engine::Handle<CrashLogger>(this);

    if (storeDirOverride_) {
        store_.emplace(*storeDirOverride_);
    } else if (engine::App* app = engine::App::Current()) {
        store_.emplace(app->Home().Root() / kStoreFolder);
    }
    TakeInEarlierRuns();
}

void CrashLogger::TakeInEarlierRuns() {
    if (!store_) return;
    std::vector<std::string> takenCrashFiles;
    for (CrashStore::Report& report : store_->Load()) {
        if (!report.crashFile.empty()) takenCrashFiles.push_back(report.crashFile);
        auto poster = std::make_shared<CrashLogPoster>();
        poster->InitKept(server, std::move(report.body));
        poster->crashFile = report.crashFile;
        Queue(poster);
    }
    Unsent(&storedIds_);

    const std::vector<NativeCrashHandler::Report> crashes =
        NativeCrashHandler::Collect(store_->Dir());
    if (crashes.empty()) return;
    for (const NativeCrashHandler::Report& crash : crashes) {
        if (std::find(takenCrashFiles.begin(), takenCrashFiles.end(), crash.file) !=
            takenCrashFiles.end())
            continue;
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
    if (type != engine::LogType::Error && type != engine::LogType::Exception) return;
    const std::uint64_t key = KeyOf(message, stackTrace, type);
    if (cache_.count(key)) return;
    Remember(key);
    if (intakeCrashFile_.empty()) {
        AddLog(FormatRecord(message, stackTrace, type));
        return;
    }
    auto poster = std::make_shared<CrashLogPoster>();
    poster->Init(server, Cut(FormatRecord(message, stackTrace, type), kMaxRecordBytes));
    poster->crashFile = intakeCrashFile_;
    Queue(poster);
}

void CrashLogger::Remember(std::uint64_t key) {
    if (!cache_.insert(key).second) return;
    cacheOrder_.push_back(key);
    if (cacheOrder_.size() > kMaxCachedTraces) {
        cache_.erase(cacheOrder_.front());
        cacheOrder_.pop_front();
        ++forgottenTraces_;
    }
}

std::string CrashLogger::FormatRecord(const std::string& message, const std::string& stackTrace,
                                      engine::LogType type) {
    std::string record = RecordTypeName(type);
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
    std::size_t keep = limit > marker.size() ? limit - marker.size() : 0;
    while (keep > 0 && (static_cast<unsigned char>(text[keep]) & 0xC0) == 0x80) --keep;
    text.resize(keep);
    text += marker;
    return text;
}

void CrashLogger::AddLog(const std::string& log) {
    auto poster = std::make_shared<CrashLogPoster>();
    poster->Init(server, Cut(log, kMaxRecordBytes));
    Queue(poster);
}

std::uint64_t CrashLogger::Queue(std::shared_ptr<CrashLogPoster> poster) {
    if (queue_.size() >= kMaxQueued) {
        ++droppedRecords_;
        return 0;
    }
    poster->id = nextId_++;
    poster->client = client_.get();
    queue_.push_back(std::move(poster));
    return queue_.back()->id;
}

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

void CrashLogger::StartNext() {
    if (inProgress_ || queue_.empty()) return;
    inProgress_ = std::move(queue_.front());
    queue_.pop_front();
    inProgress_->client = client_.get();
    StartRoutine(inProgress_->PostErrorLog());
}

void CrashLogger::NoteDrops() {
    if (droppedRecords_ == notedDropped_ && forgottenTraces_ == notedForgotten_) return;
    const double now = engine::Time::UnscaledTime();
    if (now - lastNote_ < kNoteInterval) return;
    engine::Log::Warning("CrashLogger: " + std::to_string(droppedRecords_ - notedDropped_) +
                         " error records dropped (upload queue of " + std::to_string(kMaxQueued) +
                         " full), " + std::to_string(forgottenTraces_ - notedForgotten_) +
                         " reported traces forgotten (cache of " +
                         std::to_string(kMaxCachedTraces) + " full) since the last note");
    notedDropped_ = droppedRecords_;
    notedForgotten_ = forgottenTraces_;
    lastNote_ = now;
}

std::vector<CrashStore::Report> CrashLogger::Unsent(std::vector<std::uint64_t>* ids) const {
    std::vector<CrashStore::Report> reports;
    std::vector<std::uint64_t> order;
    auto add = [&](std::uint64_t id, CrashStore::Report report) {
        order.push_back(id);
        reports.push_back(std::move(report));
    };
    for (const Kept& k : kept_) add(k.id, k.report);
    if (inProgress_ && (!inProgress_->isDone ||
                        inProgress_->outcome == CrashLogPoster::Outcome::Failed))
        add(inProgress_->id, {inProgress_->Body(), inProgress_->crashFile});
    for (const auto& p : queue_) add(p->id, {p->Body(), p->crashFile});
    // The store keeps the newest; the older ones are still sent this run if they can be.
    if (reports.size() > CrashStore::kMaxReports) {
        const auto skip = static_cast<std::ptrdiff_t>(reports.size() - CrashStore::kMaxReports);
        reports.erase(reports.begin(), reports.begin() + skip);
        order.erase(order.begin(), order.begin() + skip);
    }
    if (ids) *ids = std::move(order);
    return reports;
}

bool CrashLogger::SaveStore(bool now) {
    if (!store_) return false;
    std::vector<std::uint64_t> ids;
    std::vector<CrashStore::Report> reports = Unsent(&ids);
    if (ids == storedIds_) {
        differentSince_ = -1;
        saveNow_ = false;
        return true;
    }
    const double t = engine::Time::UnscaledTime();
    if (differentSince_ < 0) differentSince_ = t;
    if (!now && !saveNow_ && t - differentSince_ < kStoreDelay) return false;
    differentSince_ = -1;
    saveNow_ = false;
    if (!store_->Save(reports)) return false;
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
    if (instance_.Get() == this) instance_ = {};
}

}  // namespace shell
