/*
 * Finds the platform, the activity, the SDK settings and the way to the main thread, with an
 * answer ready for when the device, the application or the managers do not exist yet.
 */
#include "platform/android_host.h"

#include "core/app_facade.h"
#include "core/thread_manager.h"
#include "engine/log.h"
#include "engine/package.h"

namespace shell {

// The device's answer takes precedence over the application's, and Android is assumed when neither
// exists.
engine::Platform AndroidHost::CurrentPlatform() {
    if (device::Device* d = Phone()) return d->GetPlatform();
    if (engine::App* app = engine::App::Current()) return app->GetPlatform();
    return engine::Platform::Android;
}

// The pointer refers to the device's own object, so the caller must not free it.
const device::HostObject* AndroidHost::Activity() {
    device::Device* d = Phone();
    return d && IsAndroid() ? &d->CurrentActivity() : nullptr;
}

void AndroidHost::RunOnMainThread(std::function<void()> action) {
    if (ThreadManager* threads = AppFacade::Instance().threadManager()) {
        threads->ExecuteOnMainThread(std::move(action));
    } else if (device::Device* d = Phone()) {
        // Before the managers exist the phone's own frame-start hand-over serves.
        d->RunOnMainThread(std::move(action));
    } else {
        engine::Log::Warning("AndroidHost: nothing takes an answer to the main thread; dropped");
    }
}

std::string AndroidHost::SdkSetting(std::string_view key, std::string_view fallback) {
    engine::App* app = engine::App::Current();
    if (!app) return std::string(fallback);
    const base::Json& config = app->Package().Config();
    auto keys = config.find("sdkKeys");
    // The fallback also covers a package whose configuration has no sdkKeys section.
    return keys == config.end() ? std::string(fallback) : base::JsonString(*keys, key, fallback);
}

}  // namespace shell
