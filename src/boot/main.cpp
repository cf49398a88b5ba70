/*
 * Settles whether this is a test run, then starts the outside services and the application. Awake
 * passes the decision to LogPrivacy and CrashLogger before it adds the crash logger and shows the
 * log viewer; Start launches Firebase, AppsFlyer and Facebook and calls AppFacade last. With no
 * current App the test mode is false and the AppsFlyer key empty, and start-up still goes on.
 */
#include "boot/main.h"

#include <filesystem>
#include <system_error>

#include "core/app_facade.h"
#include "diagnostics/crash_logger.h"
#include "engine/app.h"
#include "engine/log.h"
#include "engine/object.h"
#include "engine/object_template.h"
#include "engine/package.h"
#include "engine/scene_object.h"
#include "platform/firebase_dependencies.h"
#include "platform/log_privacy.h"
#include "platform/platform_utils_sharp.h"
#include "platform/signin/facebook_manager.h"

namespace shell {
namespace {

constexpr const char* kMarkerSetting = "markerFileName";
constexpr const char* kReporter = "Reporter";

// Keeps the marker lookup inside the data directory. The empty name must be refused too: joined to
// the directory it gives the directory itself, which exists, so a package without a marker setting
// would turn the test mode on.
bool IsPlainFileName(const std::string& name) {
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos &&
           name.find('\\') == std::string::npos && name.find('\0') == std::string::npos;
}

// Empty when the package configuration has no "sdkKeys" entry.
std::string AttributionKey(const engine::Package& package) {
    const base::Json& config = package.Config();
    auto keys = config.find("sdkKeys");
    return keys == config.end() ? std::string() : base::JsonString(*keys, "appsFlyerDevKey");
}

}  // namespace

// An editor on another host is not a test run by itself; it falls through to the marker file like
// a device.
bool Main::DecideTestMode(const engine::App& app) {
    if (app.IsEditor() && (app.GetEditorHost() == engine::EditorHost::MacOS ||
                           app.GetEditorHost() == engine::EditorHost::Windows))
        return true;
    const std::string marker = app.Package().ConfigString(kMarkerSetting);
    if (!IsPlainFileName(marker)) return false;
    std::error_code ec;
    // The error_code overload reports a failed lookup as false instead of throwing, so a directory
    // that can't be read means no test mode.
    return std::filesystem::exists(std::filesystem::path(app.PersistentDataPath()) / marker, ec);
}

void Main::Awake() {
    engine::App* app = engine::App::Current();
    testMode_ = app && DecideTestMode(*app);
    LogPrivacy::SetTestMode(testMode_);
    // Logged before CrashLogger::SetIsTest below, which narrows the log stream and would drop a
    // warning.
    if (!testMode_ && engine::Log::Enabled()) {
        const std::string marker = app ? app->Package().ConfigString(kMarkerSetting) : "";
        engine::Log::Warning(
            "Not a test device (" +
            (marker.empty()
                 ? std::string("the package names no test-mode marker file")
                 : "no marker file \"" + marker + "\" in the persistent data directory") +
            "): from here on the log keeps errors only");
    }
    // The crash log capture takes the decision as its test flag, which also switches the
    // engine's log stream and the gateway client's request logging.
    CrashLogger::SetIsTest(testMode_);
    CrashLogger::Ensure(Owner());
    // A true testMode_ implies a non-null app, so the dereference needs no check of its own.
    if (testMode_) ShowReporter(*app);
}

void Main::ShowReporter(engine::App& app) {
    if (engine::SceneObject::Find(kReporter)) return;
    if (!app.Package().Exists(engine::Package::TemplateEntry(kReporter))) {
        // Once per application, however many start-up components come and go.
        static const engine::App* notedFor = nullptr;
        // Compares the App's address, so another App in the same process gets its own note.
        if (notedFor != &app) {
            notedFor = &app;
            engine::Log::Warning(
                "Test mode: the package has no \"Reporter\" template, so there is no on-screen log "
                "viewer");
        }
        return;
    }
    std::shared_ptr<const engine::ObjectTemplate> tmpl = app.LoadTemplate(kReporter);
    if (!tmpl) return;
    engine::SceneObject* reporter = engine::Object::Instantiate(*tmpl);
    if (!reporter) return;
    // Find at the top looks for this name, so a later start-up component does not put up a second
    // viewer.
    reporter->SetName(kReporter);
    // The first procedure switch replaces the open scenes; the log viewer must outlive it.
    engine::Object::DontDestroyOnLoad(reporter);
}

// The Firebase result arrives through a callback and the steps below do not depend on it: a status
// other than kAvailable is only logged.
void Main::Start() {
    FirebaseDependencies::CheckAndFixDependenciesAsync([](int status) {
        if (status == FirebaseDependencies::kAvailable)
            FirebaseDependencies::InitializeDefaultApp();
        else
            engine::Log::Error("Could not resolve all Firebase dependencies: " +
                               std::to_string(status));
    });
    engine::App* app = engine::App::Current();
    PlatformUtilsSharp::InitAppsFlyer(app ? AttributionKey(app->Package()) : std::string());
    FacebookManager::FBInit();
    StartRoutine(SetAdvertiserTrackingEnabled());
    AppFacade::Instance().StartUp();
}

engine::Routine Main::SetAdvertiserTrackingEnabled() {
    co_await engine::NextFrame{};
}

}  // namespace shell
