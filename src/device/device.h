#pragma once
// The stand-in phone: what a real device tells the shell and does for it, answered from the
// device profile (--device, docs/device-profile.md) that engine::App has read. One Device per
// process, made after the App on the main thread:
//
//   - identity: platform and system language (the App's), app version, package name, device
//     id, the host's language tag, screen notch, the advertising identifier;
//   - internet reachability (the App's value, so both always agree), changeable while running
//     by the profile's "timeline" or SetInternetReachability;
//   - runtime permissions (Permissions()), answered on the device's "host" thread;
//   - native dialogs (Dialogs()), answered on the device's "ui" thread;
//   - the Android host classes (Host()), whose results come back as host messages through
//     engine::Runtime::SendMessage, and the outside services (attribution, analytics, the
//     sign-in providers, the stores, the payment channels, ad mediation), each a stand-in
//     whose every answer the profile can script (docs/device-profile.md, "Services");
//   - a journal of all of it (GetJournal(), OpenJournalFile).
//
// Answers arriving on the device's threads are the caller's to move to the main thread, as on
// a real phone. Under the virtual clock (--fixed-dt) each frame start first waits (briefly,
// bounded) for the service answers handed to the device's threads to be done, so an answer
// due in one frame reaches the shell in the next one whatever the machine's load: runs repeat
// exactly. Timed things (the timeline, delayed host messages, the advertising identifier)
// run on the main thread at frame starts once AttachTo has connected a frame loop; their
// seconds are the frame clock's real time (virtual under --fixed-dt, so runs repeat exactly).

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>

#include "device/device_profile.h"
#include "device/dialog_service.h"
#include "device/host_registry.h"
#include "device/journal.h"
#include "device/permission_service.h"
#include "device/task_thread.h"
#include "engine/app.h"

namespace engine {
class Runtime;
}

namespace device {

class AccountKitService;
class AccountSignInHost;
class AdMediationService;
class AnalyticsService;
class AppleSignInService;
class AttributionService;
class GalleryHost;
class PaymentChannelHost;
class PhoneSignInHost;
class SocialService;
class StoreBillingHost;
class StorePurchasingService;
struct ServiceAnswer;

// Where a service's answer arrives: the game's main thread (at a frame start), or one of the
// device's own threads, as the real SDK would call back.
enum class AnswerThread { Main, Host, Ui };

struct DeviceOptions {
    // Ask dialogs on the terminal. Nullopt: when the profile's "dialogs.terminal" allows it
    // (the default) and standard input is a terminal. Tests pass false.
    std::optional<bool> terminalDialogs;
};

class Device {
  public:
    using AdvertisingIdCallback =
        std::function<void(const std::string& id, bool trackingEnabled, const std::string& error)>;

    // The Java class of the activity object (CurrentActivity).
    static constexpr const char* kActivityClass = "com.game.GameActivity";

    // Reads the device keys of app.DeviceProfile(); throws engine::StartUpError on a wrong
    // value (naming the profile file) and std::logic_error when another Device exists.
    explicit Device(engine::App& app, DeviceOptions options = {});
    // Stops the device threads first: answers still pending are dropped.
    ~Device();
    Device(const Device&) = delete;
    Device& operator=(const Device&) = delete;

    static Device* Current();

    // Runs the device's timed work at the start of every frame of `runtime` and sends host
    // messages into it. The runtime must outlive the device, or be detached first.
    void AttachTo(engine::Runtime& runtime);
    void Detach();

    engine::App& GetApp() { return app_; }
    const DeviceProfile& Profile() const { return profile_; }
    engine::Platform GetPlatform() const { return app_.GetPlatform(); }
    bool IsAndroid() const { return GetPlatform() == engine::Platform::Android; }
    engine::SystemLanguage GetSystemLanguage() const { return app_.GetSystemLanguage(); }
    const std::string& AppVersion() const { return profile_.appVersion; }
    const std::string& PackageName() const { return profile_.packageName; }
    const std::string& DeviceId() const { return profile_.deviceId; }
    // The host's language tag ("en", "ja", "zh" ...): the profile's, else the system
    // language's.
    std::string LocalLanguage() const;
    bool HasNotch() const { return profile_.notch; }
    // The desktop's current and installed user-interface culture names ("en-US"; may be
    // empty).
    const std::string& UiCulture() const { return profile_.uiCulture; }
    const std::string& InstalledUiCulture() const { return profile_.installedUiCulture; }
    // The activity of the game, to pass to host calls.
    const HostObject& CurrentActivity() const { return activity_; }

    engine::NetworkReachability InternetReachability() const { return app_.InternetReachability(); }
    // Changes the App's reachability (read by the download rule from any thread) and
    // records the change. Safe from any thread.
    void SetInternetReachability(engine::NetworkReachability value);

    PermissionService& Permissions() { return *permissions_; }
    DialogService& Dialogs() { return *dialogs_; }
    HostRegistry& Host() { return *host_; }
    Journal& GetJournal() { return journal_; }
    // Writes the journal so far and every later entry to `file` as JSON lines.
    bool OpenJournalFile(const std::filesystem::path& file, std::string* error = nullptr);

    // The engine's own URL opening and quitting (platforms without the host classes), recorded
    // as class "Application"; Quit asks the App to quit after the current frame.
    void OpenUrl(const std::string& url);
    void Quit();

    // Asks for the advertising identifier; the answer (the profile's) comes on the main
    // thread at the next frame start.
    void RequestAdvertisingIdentifier(AdvertisingIdCallback callback);

    // Sends a host message to the active scene object `objectName`: delivered on the main
    // thread in the frame step after it is queued. With a delay, it is queued at the first
    // frame start `delaySeconds` after now. Recorded in the journal. Safe from any thread.
    void SendHostMessage(std::string objectName, std::string method, std::string text,
                         double delaySeconds = 0);
    // Runs `action` on the main thread at the first frame start `delaySeconds` after now.
    // Safe from any thread.
    void RunOnMainThread(std::function<void()> action, double delaySeconds = 0);
    // Runs `action` on the main thread at the start of the frame `frames` frames after the
    // current one (1: the next frame). Safe from any thread.
    void RunAfterFrames(std::int64_t frames, std::function<void()> action);
    // Runs `action` when `answer` says: after its delay in frames (else seconds), on
    // `thread`; never when its outcome is "none" (the journal notes the missing answer).
    void Deliver(const ServiceAnswer& answer, AnswerThread thread, std::function<void()> action,
                 const std::string& className = {}, const std::string& method = {});
    // A journal entry of a service call or answer (kind "sdk", "answer", "callback" ...).
    std::uint64_t Record(std::string kind, std::string className, std::string method,
                         base::Json args = base::Json::array(), base::Json result = nullptr,
                         std::string error = {});

    // The outside services of the phone.
    AttributionService& Attribution() { return *attribution_; }
    AnalyticsService& Analytics() { return *analytics_; }
    SocialService& Social() { return *social_; }
    AppleSignInService& AppleSignIn() { return *appleSignIn_; }
    AccountKitService& AccountKit() { return *accountKit_; }
    StorePurchasingService& StorePurchasing() { return *storePurchasing_; }
    AdMediationService& AdMediation() { return *adMediation_; }
    // What answers the host classes' sign-in and payment calls.
    AccountSignInHost& AccountSignIn() { return *accountSignIn_; }
    PhoneSignInHost& PhoneSignIn() { return *phoneSignIn_; }
    StoreBillingHost& StoreBilling() { return *storeBilling_; }
    PaymentChannelHost& PaymentChannels() { return *paymentChannels_; }
    GalleryHost& Gallery() { return *gallery_; }
    // Where the services keep what outlives a run (the stores' ledgers): "device/" in the
    // application home, beside files/ so the update's clean-up never touches it.
    std::filesystem::path ServiceDataDir() const;

  private:
    void OnFrameStart(engine::Runtime& runtime);
    void ScheduleAt(double due, std::function<void()> action);

    engine::App& app_;
    DeviceProfile profile_;
    Journal journal_;
    TaskThread hostThread_{"host"};
    TaskThread uiThread_{"ui"};
    std::unique_ptr<PermissionService> permissions_;
    std::unique_ptr<DialogService> dialogs_;
    std::unique_ptr<HostRegistry> host_;
    HostObject activity_;
    std::unique_ptr<AttributionService> attribution_;
    std::unique_ptr<AnalyticsService> analytics_;
    std::unique_ptr<SocialService> social_;
    std::unique_ptr<AppleSignInService> appleSignIn_;
    std::unique_ptr<AccountKitService> accountKit_;
    std::unique_ptr<StorePurchasingService> storePurchasing_;
    std::unique_ptr<AdMediationService> adMediation_;
    std::unique_ptr<AccountSignInHost> accountSignIn_;
    std::unique_ptr<PhoneSignInHost> phoneSignIn_;
    std::unique_ptr<StoreBillingHost> storeBilling_;
    std::unique_ptr<PaymentChannelHost> paymentChannels_;
    std::unique_ptr<GalleryHost> gallery_;

    std::atomic<engine::Runtime*> runtime_{nullptr};
    // Cleared by the destructor so a frame listener left in a runtime does nothing.
    std::shared_ptr<Device*> alive_;
    std::mutex scheduleMutex_;
    std::multimap<double, std::function<void()>> scheduled_;
    std::multimap<std::int64_t, std::function<void()>> scheduledFrames_;
    double now_ = 0;  // frame clock real time at the last frame start (under scheduleMutex_)
    // Service answers posted to the device's threads and not yet done.
    std::mutex inFlightMutex_;
    std::condition_variable inFlightDone_;
    int inFlight_ = 0;
    std::int64_t frame_ = 0;  // the frame that started last (under scheduleMutex_)
};

}  // namespace device
