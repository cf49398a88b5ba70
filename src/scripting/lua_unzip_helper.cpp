/*
 * Extracts in-memory zip archives for the scripts in three ways: in the caller's thread, on a
 * worker with progress reports, and on a worker into a folder first cleared of its plain files.
 * Each way takes its options from ExtractOptions and ends in base::ExtractZipBytes. The first two
 * go through Extract and turn a failure into a logged error and false, while the third throws
 * inside its job.
 */
#include "scripting/lua_unzip_helper.h"

#include <stdexcept>
#include <utility>

#include "base/zip_extractor.h"
#include "core/app_facade.h"
#include "core/event_def.h"
#include "core/event_manager.h"
#include "core/manager_name.h"
#include "core/thread_manager.h"
#include "engine/app.h"
#include "engine/log.h"

namespace fs = std::filesystem;

namespace shell {

struct LuaUnzipHelper::Reporter {
    std::size_t bufferSize = 10240;
    // Called after every entry with count / total, in the extracting thread; may be empty.
    std::function<void(double)> progress;
};

namespace {

// The extraction with the deployment's caps; every check lives in base's extractor.
base::ZipExtractOptions ExtractOptions(std::size_t bufferSize,
                                       std::function<void(double)> progress) {
    base::ZipExtractOptions options;
    // Without a running app the limits keep the defaults of ZipExtractOptions.
    if (const engine::App* app = engine::App::Current())
        options.limits = base::ZipLimits::FromConfig(app->Package().Config());
    options.bufferSize = bufferSize;
    options.progress = std::move(progress);
    return options;
}

ThreadManager* Threads() {
    auto* tm = AppFacade::Instance().GetManager<ThreadManager>(ManagerName::Thread);
    // Callers use the result unchecked, so a missing manager has to end here.
    if (tm == nullptr) throw std::runtime_error("no thread manager to run the extraction");
    return tm;
}

// May return null; both progress paths test for that and then just send no event.
EventManager* Events() {
    return AppFacade::Instance().GetManager<EventManager>(ManagerName::Event);
}

}  // namespace

bool LuaUnzipHelper::Extract(base::ByteView zipContent, const fs::path& releasePath,
                             const Reporter& report) {
    const base::ZipExtractOptions options = ExtractOptions(report.bufferSize, report.progress);
    const base::Status done = base::ExtractZipBytes(zipContent, releasePath, options);
    if (!done) engine::Log::Error("unzip error " + done.Error());
    return done.IsOk();
}

namespace {

LuaUnzipHelper::ProgressCallback SyncProgress(const LuaUnzipHelper::ProgressCallback& callback) {
    EventManager* events = Events();
    // Holds the callback by reference, which is valid only because the synchronous extraction ends
    // before StartUnzipJobSync returns. Don't hand this function to a worker.
    return [&callback, events](double p) {
        if (callback) callback(p);
        if (events != nullptr) events->DispatchEvent(EventDef::UNZIP_PROGRESS, p);
    };
}

}  // namespace

bool LuaUnzipHelper::StartUnzipJobSync(base::ByteView zipContent, const std::string& releasePath,
                                       const ProgressCallback& progressCallBack) {
    Reporter report;
    report.progress = SyncProgress(progressCallBack);
    return Extract(zipContent, releasePath, report);
}

std::shared_ptr<ThreadJob> LuaUnzipHelper::StartUnzipThreadJob(base::Bytes zipContent,
                                                               const std::string& releasePath,
                                                               ProgressCallback progressCallBack) {
    ThreadManager* threads = Threads();
    EventManager* events = Events();
    // The callback may hold a script function: it is only ever called, copied and released
    // on the main thread; the worker passes the shared holder along.
    auto callback = std::make_shared<const ProgressCallback>(std::move(progressCallBack));
    // The job owns the archive through this pointer, so the bytes outlive the caller and copying
    // the job doesn't copy them.
    auto content = std::make_shared<const base::Bytes>(std::move(zipContent));
    return threads->SetJob(
        [threads, events, callback, content, path = fs::path(releasePath)]() mutable {
            Reporter report;
            // Capturing by reference is fine here because Extract returns before these locals go.
            // The queued call instead takes its own reference to the holder and its own p, as it
            // may run after the job's body has ended.
            report.progress = [&](double p) {
                if (*callback) threads->ExecuteOnMainThread([callback, p] { (*callback)(p); });
                if (events != nullptr) events->DispatchEvent(EventDef::UNZIP_PROGRESS, p);
            };
            const bool ok = Extract(*content, path, report);
            // Gives up the worker's reference in a main-thread task that does nothing else, so the
            // script function isn't released on the worker. Moving it out of the closure is why
            // the lambda is mutable.
            threads->ExecuteOnMainThread([keep = std::move(callback)] {});
            return ok;
        });
}

std::shared_ptr<ThreadJob> LuaUnzipHelper::StartUnzipJob(base::Bytes zipContent,
                                                         const std::string& releasePath) {
    // Fetched first, so that a missing thread manager throws before the folder is touched.
    ThreadManager* threads = Threads();
    const fs::path path(releasePath);
    fs::create_directories(path);
    engine::Log::Error(releasePath);
    // Plain files only; links are removed as links, never followed.
    for (const fs::directory_entry& entry : fs::directory_iterator(path)) {
        // A link to a directory counts as a link here, so it is removed, while real subdirectories
        // stay with their contents.
        const fs::file_type type = entry.symlink_status().type();
        if (type != fs::file_type::directory) fs::remove(entry.path());
    }
    auto content = std::make_shared<const base::Bytes>(std::move(zipContent));
    // The options are built now, in the caller's thread, and captured by value.
    return threads->SetJob([content, path, options = ExtractOptions(2048, {})] {
        const base::Status done = base::ExtractZipBytes(*content, path, options);
        if (!done) throw std::runtime_error("unzip error " + done.Error());
    });
}

}  // namespace shell
