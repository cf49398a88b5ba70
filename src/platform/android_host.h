#pragma once
// The shell's side of the bridge to the Android host classes: static calls into the host
// (made only when the running platform is Android; other platforms skip them), the current
// activity, the deployment settings of the outside services, and the hand-over of answers
// that arrive on other threads to the main thread.

#include <functional>
#include <string>
#include <string_view>
#include <utility>

#include "device/device.h"
#include "engine/app.h"

namespace shell {

class AndroidHost {
  public:
    // The stand-in phone; nullptr when there is none (the outside services are then absent).
    static device::Device* Phone() { return device::Device::Current(); }
    static engine::Platform CurrentPlatform();
    static bool IsAndroid() { return CurrentPlatform() == engine::Platform::Android; }
    // The Android activity; nullptr off Android.
    static const device::HostObject* Activity();

    // A static host call on Android, R{} elsewhere. A host exception reaches the caller.
    template <class R = void, class... A>
    static R CallStatic(std::string_view className, std::string_view method, A&&... args) {
        device::Device* phone = Phone();
        if (!phone || !IsAndroid()) {
            if constexpr (std::is_void_v<R>)
                return;
            else
                return R{};
        }
        return phone->Host().CallStatic<R>(className, method, std::forward<A>(args)...);
    }

    // Runs `action` on the main thread: at once when called there, else in the thread
    // manager's next frame step. Answers of the outside services that their SDKs deliver on
    // threads of their own come through here before they touch the shell or the scripts.
    static void RunOnMainThread(std::function<void()> action);

    // A member of the package's "sdkKeys" settings (config/shell.json), or `fallback`.
    static std::string SdkSetting(std::string_view key, std::string_view fallback = {});
};

}  // namespace shell
