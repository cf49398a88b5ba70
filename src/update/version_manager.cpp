/*
 * Runs the update pass of the loading screen as a chain of routines on the frame loop.
 * StartUpdateVersion reads the url config, asks for the least client version, then compares
 * resource versions and hands the listed packages to a PackageJob on a worker thread; a step that
 * yields false ends the pass. Progress and failures leave as update messages through the event
 * manager, and a pass that succeeds moves the game to "ProcInit". The steps share urlConfig_, the
 * job and the static VersionInfo numbers, so their order matters. ClearOldData and
 * ClearDownLoadData stand apart and empty the data directory.
 */
#include "update/version_manager.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <exception>
#include <filesystem>
#include <limits>
#include <optional>
#include <stdexcept>
#include <system_error>

#include "base/text_clip.h"
#include "core/app_facade.h"
#include "core/event_manager.h"
#include "core/game_manager.h"
#include "core/host_config.h"
#include "core/thread_manager.h"
#include "engine/app.h"
#include "engine/log.h"
#include "net/http/command_envelope.h"
#include "net/http/frame_wait.h"
#include "net/http/http_manager.h"
#include "net/http/http_text.h"
#include "net/http/response_vo.h"
#include "resources/load_manager.h"
#include "resources/resource_manager.h"
#include "update/message_struct.h"
#include "update/update_answer.h"
#include "update/update_signature.h"
#include "update/version_info.h"
#include "update/version_request.h"

namespace shell {

namespace fs = std::filesystem;
using engine::Log;

namespace {

// The number sent as "client" in both requests of RequestCurClientVersion: 2 on iOS, 1 on any
// other platform and also without a running app.
int PlatformNumber() {
    const engine::App* app = engine::App::Current();
    return app && app->GetPlatform() == engine::Platform::IOS ? 2 : 1;
}

std::string ReplaceAll(std::string text, const std::string& from, const std::string& to) {
    // An empty `from` would be found at every position and the loop would never end.
    if (from.empty()) return text;
    // The search goes on behind the inserted text, so a `to` that contains `from` is not replaced
    // again.
    for (std::size_t at = text.find(from); at != std::string::npos;
         at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
}

const char* BoolText(bool v) {
    return v ? "true" : "false";
}

// The cast to unsigned char is needed: std::tolower is undefined for negative values, which a
// plain char can hold for non-ASCII bytes.
std::string Lower(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return s;
}

// The failure text of a version GET: url, the stage's marker, the error, the status, the body.
// Everything in it that the servers chose is cut to a line's length.
std::string FailureText(const VersionRequest& request, const std::string& marker,
                        const std::string& error) {
    // An absent body is written as "null", which keeps it apart from an empty one in the message.
    const std::optional<std::string> body = request.Body();
    return base::ClipText(request.url()) + marker + base::ClipText(error) + " " +
           std::to_string(request.ResponseCode()) + " " +
           (body ? base::ClipText(*body) : std::string("null"));
}

}  // namespace

// Only the message callback is known at this point. UpdateVersion adds the data directory and the
// download address before it starts a run, and keeps this callback by copying the config.
VersionManager::VersionManager() {
    PackageJob::Config config;
    config.send = SendJobMessage;
    job_ = std::make_shared<PackageJob>(std::move(config));
}

VersionManager::~VersionManager() = default;

void VersionManager::Update() {
    if (downloading) job_->CheckCanDownload();
}

void VersionManager::OnApplicationQuit() {
    // A held or transferring package would keep the quit waiting for the worker: it stops
    // at once and keeps its partial archive, which the next start resumes.
    if (downloading) job_->Abort();
}

void VersionManager::OnDestroy() {
    OnApplicationQuit();
}

// Without an event manager the message is dropped silently, so callers that need a trace write to
// the log themselves.
void VersionManager::SendUpdateMessage(Message e, std::vector<ScriptValue> param) {
    EventManager* events = AppFacade::Instance().eventManager();
    if (!events) return;
    events->DispatchEvent(UPDATE_MESSAGE_EVENT,
                          ScriptValue::Of(MessageStruct{e, std::move(param)}));
}

// PackageJob hands its messages over as plain ints; they must hold values of Message, because the
// cast does not check them.
void VersionManager::SendJobMessage(int message, std::vector<ScriptValue> param) {
    SendUpdateMessage(static_cast<Message>(message), std::move(param));
}

// Callable without an instance: with a version manager its own job does the check, otherwise the
// static form does, reporting through the same callback.
void VersionManager::CheckCanDownload() {
    VersionManager* self = AppFacade::Instance().versionManager();
    if (self) {
        self->job_->CheckCanDownload();
        return;
    }
    PackageJob::CheckCanDownload(PackageJob::CurrentReachability, SendJobMessage);
}

// Yields 1 whenever there is no usable number, so callers need no error path. " 12\n" gives 12;
// blank text gives 1 without a word; "12a" or a number too large for 32 bits gives 1 with a
// warning.
std::int32_t VersionManager::ParseVersionText(const std::string& text) {
    std::size_t b = 0, e = text.size();
    while (b < e && std::isspace(static_cast<unsigned char>(text[b]))) ++b;
    while (e > b && std::isspace(static_cast<unsigned char>(text[e - 1]))) --e;
    if (b == e) return 1;
    std::int32_t v = 0;
    auto [p, ec] = std::from_chars(text.data() + b, text.data() + e, v);
    // The second test catches trailing characters: from_chars reports success for "12a" and merely
    // stops at the letter.
    if (ec != std::errc() || p != text.data() + e) {
        Log::Warning("unreadable resource version \"" + base::ClipText(text.substr(b, e - b)) +
                     "\", taken as 1");
        return 1;
    }
    return v;
}

// Reads the config once and keeps it. A failure leaves urlConfigLoaded_ false, so the next pass
// reads the text again instead of repeating the old result.
bool VersionManager::LoadUrlConfig() {
    if (urlConfigLoaded_) return true;
    ResourceManager* resources = AppFacade::Instance().resourceManager();
    const std::string text =
        resources ? resources->LoadText(URL_CONFIG_PATH) : LoadManager::LoadText(URL_CONFIG_PATH);
    const base::JsonParseResult parsed = base::ParseJson(text);
    if (!parsed || !parsed.value.is_object() || !parsed.value.contains("downLoadServerUrl") ||
        !parsed.value["downLoadServerUrl"].is_string()) {
        // Without the update server's address no pass can succeed; saying so lets the player retry.
        const std::string why =
            std::string(URL_CONFIG_PATH) + " is not a JSON object with a \"downLoadServerUrl\"";
        Log::Error(why);
        SendUpdateMessage(Message::CheckVersionFailed, {why});
        return false;
    }
    // The copy is also written to later: UpdateVersion stores the announced host in it as
    // "downLoadUrl".
    urlConfig_ = parsed.value;
    urlConfigLoaded_ = true;
    return true;
}

// Starts a whole new pass as a routine of the game manager; without one nothing happens.
void VersionManager::RestartUpdateVersion() {
    GameManager* game = AppFacade::Instance().gameManager();
    if (game) game->StartRoutine(StartUpdateVersion());
}

// The steps run strictly one after another, since each needs what the one before left: the url
// config, then a client new enough, then the versions. The first two report their own failures or
// the needed client update, so this routine just stops without a message of its own.
engine::Routine VersionManager::StartUpdateVersion() {
    if (!urlConfigLoaded_ && !LoadManager::FileExists(URL_CONFIG_PATH, LoadSource::Auto)) {
        // A package that names no update server (a development build) can never be updated:
        // it runs with what it has instead of asking the player to retry for ever.
        Log::Warning(
            std::string(URL_CONFIG_PATH) +
            " not found: no update server is configured, the installed resources are used");
        if (GameManager* game = AppFacade::Instance().gameManager()) game->ChangeState("ProcInit");
        co_return;
    }
    if (!LoadUrlConfig()) co_return;
    if (!co_await RequestCurClientVersion()) co_return;
    if (!co_await UpdateVersion()) co_return;
    Log::Info("local " + std::to_string(VersionInfo::localPatchVer) + " server " +
              std::to_string(VersionInfo::onlinePatchVer));
    // ParseVersionText gives 1 for blank or unreadable text, so a local version of 1 covers those
    // cases as well as a real 1. ClearDownLoadData sets the same setting back to 0.
    if (VersionInfo::localPatchVer == 1 && VersionInfo::onlinePatchVer > 1) {
        if (engine::App* app = engine::App::Current()) app->Settings().SetInt(RES_COMPLETE_KEY, 1);
    }
    if (GameManager* game = AppFacade::Instance().gameManager()) game->ChangeState("ProcInit");
}

// Works in two requests. The center host returns the server list, and the first usable host in it
// gives the address of the client-version query, whose "MIN" is then compared with cppVersion.
// True means the pass may go on; before each false a message has been sent.
engine::RoutineOf<bool> VersionManager::RequestCurClientVersion() {
    const int client = PlatformNumber();
    // onlinePatchVer is set later in the pass, by UpdateVersion, so the first pass sends the
    // initial 0 unless something else changed it.
    const std::string body = CommandEnvelope::ServerListRequest(VersionInfo::onlinePatchVer,
                                                                VersionInfo::cppVersion, client);
    HttpManager* http = AppFacade::Instance().httpManager();
    if (!http) {
        SendUpdateMessage(Message::CheckVersionFailed,
                          {HostConfig::centerHost + " no HttpManager"});
        co_return false;
    }
    // A foreground request that fails is offered again by the loading screen (RequestFailed);
    // this waits until it has an answer.
    std::shared_ptr<PhpLoader> loader =
        http->Post(HostConfig::centerHost, body, false, HttpManager::DEFAULT_TIME_OUT_DURATION);
    // Sent now and, on a fast network, answered within this frame; each of the three requests of
    // the check waits on the one before, so frames spent between them add up at every start.
    http->SendQueuedNow();
    WaitWithinFrame(http->Client(), [&loader] { return loader->isDone(); });
    // The wait above may already have brought the answer; the routine then goes on in this frame
    // instead of giving it up.
    if (loader->KeepWaiting()) co_await loader;
    // No result and an empty result both count as a failed request.
    if (!loader->Current() || loader->Current()->empty()) {
        SendUpdateMessage(Message::CheckVersionFailed,
                          {HostConfig::centerHost + " " + base::ClipText(loader->error)});
        co_return false;
    }
    // Stored before it is parsed, so the member holds the raw text even when the shape is refused
    // below.
    loadServerListResponse = *loader->Current();

    std::string host;
    try {
        const ResponseVO response = ResponseVO::Parse(loadServerListResponse, 0);
        const base::Json& content = response.GetContent();
        if (!content.is_object() || !content.contains("servers") || !content["servers"].is_object())
            throw ResponseError("the server list has no \"servers\" object");
        // The first entry with a text "host" wins; entries of another shape are passed over rather
        // than failing the list.
        for (const base::Json& entry : content["servers"]) {
            if (entry.is_object() && entry.contains("host") && entry["host"].is_string()) {
                host = entry["host"].get<std::string>();
                break;
            }
        }
    } catch (const std::exception& e) {
        // An answer of the wrong shape ends the pass like a failed request, so the player can
        // retry.
        const std::string why = base::ClipText(e.what());
        Log::Error("Get server list failed: " + why);
        SendUpdateMessage(Message::CheckVersionFailed, {HostConfig::centerHost + " " + why});
        co_return false;
    }

    std::string versionUrl;
    // The host is unescaped first, because an escaped slash would keep "gateway/json.php" from
    // being found. An address without that part stays as it is.
    if (!host.empty())
        versionUrl = ReplaceAll(HttpText::UnEscapeURL(host), "gateway/json.php",
                                "www/get_client_version.php");
    const std::string url = versionUrl + "?client=" + std::to_string(client);
    Log::Info("[Get Client Version Request] " + base::ClipText(url));
    std::shared_ptr<VersionRequest> request =
        VersionRequest::Get(url, std::chrono::milliseconds(kRequestTimeoutMs));
    if (request->KeepWaiting()) co_await request;
    // A transport failure is reported with the request's own error text; an answer that arrives
    // but has no usable "MIN" is reported further down with the parser's.
    if (request->Failed()) {
        Log::Error("Get info failed, server url:" + base::ClipText(url));
        SendUpdateMessage(Message::CheckVersionFailed,
                          {FailureText(*request, " 1 ", request->ErrorText())});
        co_return false;
    }
    const std::string answer = request->Body().value_or(std::string());
    Log::Info("[Get Client Version Response] " + base::ClipText(answer));
    std::string storeUrl;
    std::string error;
    const std::optional<std::int32_t> min = UpdateAnswer::ParseClientMin(answer, &storeUrl, &error);
    if (!min) {
        Log::Error("Get info failed, server url:" + base::ClipText(url) + " " + error);
        SendUpdateMessage(Message::CheckVersionFailed, {FailureText(*request, " 1 ", error)});
        co_return false;
    }
    // Equal versions pass: with cppVersion 190, a "MIN" of 190 goes on, while 191 sends
    // UpdateClient with the store address and ends the pass.
    if (VersionInfo::cppVersion < *min) {
        SendUpdateMessage(Message::UpdateClient, {storeUrl});
        co_return false;
    }
    co_return true;
}

// Compares the installed resource version with the server's, looks for interrupted downloads and
// runs the package job if either calls for it. True means the resources are ready to use: nothing
// had to be done, or the job returned true.
engine::RoutineOf<bool> VersionManager::UpdateVersion() {
    curDownLoadSize = 0;
    SendUpdateMessage(Message::CheckVersion);

    const std::int32_t dataVersion =
        ParseVersionText(LoadManager::LoadText(GetVersionTextPath(), LoadSource::Data));
    const std::int32_t packageVersion =
        ParseVersionText(LoadManager::LoadText(GetVersionTextPath(), LoadSource::Package));
    Log::Info("resource version in the data directory: " + std::to_string(dataVersion));
    // The newer of the two counts as installed: data version 5 beside package version 7 gives 7,
    // as after a new client was installed over old downloads.
    VersionInfo::localPatchVer = std::max(dataVersion, packageVersion);

    const std::string serverUrl = urlConfig_.value("downLoadServerUrl", std::string());
    // The server compares names, not meanings: "cppversion" carries resVersion here, while
    // VersionInfo::cppVersion is not part of this query.
    const std::string url = serverUrl + "?game=" + HostConfig::packageName +
                            "&coreversion=" + std::to_string(VersionInfo::coreVersion) +
                            "&cppversion=" + std::to_string(VersionInfo::resVersion) +
                            "&resversion=" + std::to_string(VersionInfo::localPatchVer);
    std::shared_ptr<VersionRequest> request =
        VersionRequest::Get(url, std::chrono::milliseconds(kRequestTimeoutMs));
    if (request->KeepWaiting()) co_await request;
    Log::Info(std::string(HostConfig::packageName) + " " + url);
    if (request->Failed()) {
        Log::Error("Get info failed, server url:" + base::ClipText(url));
        SendUpdateMessage(Message::CheckVersionFailed,
                          {FailureText(*request, " updateVersion ", request->ErrorText())});
        co_return false;
    }
    std::string body = request->Body().value_or(std::string());
    Log::Info("update answer: " + base::ClipText(body));
    // A deployment with update keys reads only an answer one of them signed, and reads exactly
    // the bytes that were signed.
    const base::Result<base::Ed25519KeySet> keys = UpdateSignature::DeploymentKeys();
    // A key setting that cannot be read enters this branch too and ends as a refusal. Only a
    // readable, empty key set lets an answer through without a signature.
    if (!keys || !keys->Empty()) {
        const base::Status verified =
            keys ? UpdateSignature::Check(*keys, *request->RawBody(),
                                          request->Header(UpdateSignature::kHeader))
                 : base::Status::Fail(keys.Error());
        if (!verified) {
            const std::string why = "update answer refused: " + verified.Error();
            Log::Error(why);
            SendUpdateMessage(Message::CheckVersionFailed,
                              {FailureText(*request, " updateVersion ", why)});
            co_return false;
        }
        Log::Info("update answer signature verified");
        body = *request->RawBody();
    }
    std::string error;
    std::optional<UpdateAnswer> answer = UpdateAnswer::Parse(body, &error);
    if (!answer) {
        // Refused whole before anything acts on it: nothing in the data directory is touched.
        Log::Error("Get info failed, server url:" + base::ClipText(url) + " " + error);
        SendUpdateMessage(Message::CheckVersionFailed,
                          {FailureText(*request, " updateVersion ", error)});
        co_return false;
    }
    // Kept in urlConfig_ and read back below, when the job's config is filled.
    urlConfig_["downLoadUrl"] = answer->host;
    VersionInfo::onlinePatchVer = answer->resversion;
    const std::vector<PackageJob::Package>& packages = answer->resources;
    std::size_t startIndex = 0;
    // Local 3 and online 5 with a non-empty list needs an update. Equal versions do not, unless
    // the archive scan below finds a download to resume.
    bool needUpdate = VersionInfo::localPatchVer < VersionInfo::onlinePatchVer && !packages.empty();

    const fs::path dataDir = LoadManager::GetFullPath("", LoadSource::Data);
    try {
        std::error_code ec;
        // The error_code form does not throw, so a data directory that does not exist yet just
        // skips the scan.
        if (fs::is_directory(dataDir, ec)) {
            // No package job runs now: a staging folder is what a killed unpack left behind.
            if (PackageJob::ClearStaging(dataDir))
                Log::Info("removed the staging folder of an unpack that never finished");
            // The paths are collected first and the files removed afterwards, so the directory
            // does not change under its iterator. The scan stays on the top level and takes only
            // the exact extension ".zip".
            std::vector<fs::path> archives;
            for (const fs::directory_entry& entry : fs::directory_iterator(dataDir)) {
                if (entry.is_regular_file() && entry.path().extension() == ".zip")
                    archives.push_back(entry.path());
            }
            Log::Info("archives in the data directory: " + std::to_string(archives.size()));
            std::optional<std::size_t> lowest;
            for (const fs::path& archive : archives) {
                // An archive is the interrupted download of a listed package only when it is that
                // package's own file; any other one would never be resumed, so it goes.
                std::optional<std::size_t> match;
                for (std::size_t i = 0; i < packages.size(); ++i) {
                    // Both sides are normalized, so a listed "./a.zip" still matches the archive
                    // a.zip.
                    if ((dataDir / packages[i].file).lexically_normal() ==
                        archive.lexically_normal()) {
                        match = i;
                        break;
                    }
                }
                bool deleted = false;
                if (match) {
                    // Leftovers of packages 3 and 1 make the job start at 1, the earliest
                    // unfinished one, so that none before the later archive is skipped.
                    lowest = lowest ? std::min(*lowest, *match) : *match;
                } else {
                    deleted = fs::remove(archive);
                }
                Log::Info(archive.string() + " " + BoolText(deleted));
            }
            // An unfinished download forces the job even when the version numbers alone would not.
            if (lowest) {
                needUpdate = true;
                startIndex = *lowest;
            }
        }
    } catch (const std::exception& e) {
        // A failed scan does not end the pass. needUpdate and startIndex are changed only after
        // the loop, so a throw inside it leaves the decision to the version numbers and the start
        // at the first package.
        Log::Error(std::string("continue down load fail\n") + e.what() + "\n");
    }

    // Nothing to fetch counts as success, and StartUpdateVersion moves on to "ProcInit".
    if (!needUpdate) co_return true;

    ThreadManager* threads = AppFacade::Instance().threadManager();
    if (!threads) {
        Log::Error("no ThreadManager to run the package job");
        SendUpdateMessage(Message::CheckVersionFailed, {url + " updateVersion no ThreadManager"});
        co_return false;
    }
    m_DownloadCount = 0;
    // Starting from the job's present config keeps its message callback and other settings; only
    // the directory and the address are replaced.
    PackageJob::Config config = job_->config();
    config.dataDir = dataDir;
    config.downLoadUrl = urlConfig_["downLoadUrl"].get<std::string>();
    job_->SetConfig(std::move(config));
    job_->CheckCanDownload();
    // Copied to a local on the main thread, so that the worker does not read a static which
    // scripts may change meanwhile.
    const int onlinePatchVer = VersionInfo::onlinePatchVer;
    std::shared_ptr<ThreadJob> handle =
        threads->SetJob([job = job_, packages, startIndex, onlinePatchVer] {
            return job->Run(packages, startIndex, onlinePatchVer);
        });
    co_await handle;
    // A job result that is not a boolean counts as false and ends the pass.
    co_return handle->Current().AsBool().value_or(false);
}

// Clears the downloads when the package brings newer resources than the data directory holds, for
// example 4 against 3, and once more when FORCE_UPDATE_KEY is still 0.
void VersionManager::ClearOldData() {
    const std::int32_t dataVersion =
        ParseVersionText(LoadManager::LoadText(GetVersionTextPath(), LoadSource::Data));
    const std::int32_t packageVersion =
        ParseVersionText(LoadManager::LoadText(GetVersionTextPath(), LoadSource::Package));
    engine::App* app = engine::App::Current();
    // The setting is written as 1 after a clearing, so this forced case does not come back at the
    // next start. Without a running app it is false.
    const bool forced =
        app && app->Settings().GetInt(FORCE_UPDATE_KEY, 0) == 0 && VersionInfo::cppVersion > 113;
    if (dataVersion < packageVersion || forced) {
        ClearDownLoadData();
        if (app) app->Settings().SetInt(FORCE_UPDATE_KEY, 1);
    }
}

// Empties the top level of the persistent directory selectively: plain files go except the marker,
// folders only when their name contains "assetbundle" in that exact case or is "data" in any case.
// Other folders stay with their contents.
void VersionManager::ClearDownLoadData() {
    engine::App* app = engine::App::Current();
    const std::string persistent = LoadManager::Application_persistentDataPath();
    if (persistent.empty()) return;
    // The test-mode marker says what the device is, not what was downloaded: it stays.
    const std::string marker = app ? app->Package().ConfigString("markerFileName") : std::string();
    try {
        std::error_code ec;
        if (!fs::is_directory(persistent, ec)) return;
        for (const fs::directory_entry& entry : fs::directory_iterator(persistent)) {
            const std::string name = entry.path().filename().string();
            if (!marker.empty() && name == marker) continue;
            if (entry.is_directory()) {
                // Matched on the entry's own name, so a persistent directory whose path happens
                // to contain the word does not lose everything in it.
                if (name.find("assetbundle") != std::string::npos || Lower(name) == "data") {
                    // The settings are reset and saved before the folder goes. If the removal is
                    // cut short, they already say that the resources are incomplete, rather than
                    // vouching for a half-deleted folder.
                    if (app) {
                        app->Settings().SetInt(DATA_VERSION_LUA_KEY, 0);
                        app->Settings().SetInt(RES_COMPLETE_KEY, 0);
                        app->Settings().Save();
                    }
                    fs::remove_all(entry.path());
                }
            } else {
                fs::remove(entry.path());
            }
        }
    } catch (const std::exception& e) {
        // A removal that fails may leave a mix of old and missing files, and the app quits rather
        // than go on with it.
        Log::Error(std::string("ClearDownLoadData failed: ") + e.what());
        if (app) app->Quit();
    }
}

// Relative to the load source: the same path names the version text in the data directory and in
// the package, which makes the two comparable.
std::string VersionManager::GetVersionTextPath() {
    return std::string("res") + "/" + VERSION_FILE;
}

// Versions 3 and 7 give "3to7.zip".
std::string VersionManager::GetPatchFile(int localVersion, int newVersion) const {
    return std::to_string(localVersion) + "to" + std::to_string(newVersion) + ".zip";
}

// Version 7 gives "full7.zip".
std::string VersionManager::GetFullFile(int newVersion) const {
    return "full" + std::to_string(newVersion) + ".zip";
}

}  // namespace shell
