/*
 * Ties the phone's services, its journal and two worker threads to the game's frame loop. Work for
 * the main thread waits in two queues, one ordered by time and one by frame number, and
 * OnFrameStart runs what is due. Service answers enter through Deliver, which waits out the
 * scripted delay in those queues and then runs the action in place or posts it to the host or UI
 * thread. AttachTo has to be called before queued work can run, since it is what hooks
 * OnFrameStart to a runtime.
 */
#include "device/device.h"

#include <stdexcept>
#include <vector>

#include "device/account_kit_service.h"
#include "device/account_sign_in_host.h"
#include "device/ad_mediation_service.h"
#include "device/analytics_service.h"
#include "device/android_host_classes.h"
#include "device/apple_sign_in_service.h"
#include "device/attribution_service.h"
#include "device/gallery_host.h"
#include "device/payment_channel_host.h"
#include "device/phone_sign_in_host.h"
#include "device/service_answer.h"
#include "device/social_service.h"
#include "device/store_billing_host.h"
#include "device/store_purchasing_service.h"
#include "device/terminal_dialog_answerer.h"
#include "engine/clock.h"
#include "engine/log.h"
#include "engine/runtime.h"

namespace device {
namespace {

// Returns a reference so that the constructor and destructor can assign the one slot that Current
// reads.
Device*& CurrentSlot() {
    static Device* current = nullptr;
    return current;
}

const char* ReachabilityName(engine::NetworkReachability r) {
    switch (r) {
        case engine::NetworkReachability::NotReachable:
            return "none";
        case engine::NetworkReachability::ReachableViaCarrierDataNetwork:
            return "carrier";
        case engine::NetworkReachability::ReachableViaLocalAreaNetwork:
            return "wifi";
    }
    // Reached only by a value outside the enumerators.
    return "none";
}

std::string ProfileName(const engine::App& app) {
    const auto& file = app.Options().deviceProfile;
    return file.empty() ? "(defaults)" : file.string();
}

}  // namespace

// Order matters here. The profile is parsed first because the services read their scripts from it
// in their constructors, and the host classes are registered before NewObject creates the activity
// from one of them.
Device::Device(engine::App& app, DeviceOptions options)
    : app_(app), profile_(DeviceProfile::Parse(app.DeviceProfile(), ProfileName(app))) {
    if (CurrentSlot()) throw std::logic_error("a device::Device already exists in this process");
    permissions_ = std::make_unique<PermissionService>(profile_, journal_, hostThread_);
    dialogs_ = std::make_unique<DialogService>(profile_, journal_, uiThread_);
    host_ = std::make_unique<HostRegistry>(*this, journal_, profile_.host);
    AndroidHostClasses::Register(*host_);
    activity_ = host_->NewObject(kActivityClass);
    attribution_ = std::make_unique<AttributionService>(*this);
    analytics_ = std::make_unique<AnalyticsService>(*this);
    social_ = std::make_unique<SocialService>(*this);
    appleSignIn_ = std::make_unique<AppleSignInService>(*this);
    accountKit_ = std::make_unique<AccountKitService>(*this);
    storePurchasing_ = std::make_unique<StorePurchasingService>(*this);
    adMediation_ = std::make_unique<AdMediationService>(*this);
    accountSignIn_ = std::make_unique<AccountSignInHost>(*this);
    phoneSignIn_ = std::make_unique<PhoneSignInHost>(*this);
    storeBilling_ = std::make_unique<StoreBillingHost>(*this);
    paymentChannels_ = std::make_unique<PaymentChannelHost>(*this);
    gallery_ = std::make_unique<GalleryHost>(*this);

    // An explicit option wins in both directions. Without one, terminal dialogs need both the
    // profile's consent and a standard input that is a terminal.
    const bool terminal = options.terminalDialogs.value_or(
        profile_.terminalDialogs && TerminalDialogAnswerer::StdinIsTerminal());
    if (terminal) dialogs_->SetInteractiveAnswerer(std::make_shared<TerminalDialogAnswerer>());

    // Timeline times are absolute readings of the runtime's clock, not delays, hence ScheduleAt.
    // An event already due at the first frame start runs there.
    for (const auto& ev : profile_.timeline) {
        const auto value = ev.reachability;
        ScheduleAt(ev.at, [this, value] { SetInternetReachability(value); });
    }
    // Set last, so that a constructor that throws earlier leaves no pointer to a half-built device
    // in the slot.
    alive_ = std::make_shared<Device*>(this);
    CurrentSlot() = this;
}

// The threads are stopped while the services and the journal still exist, because posted actions
// hold plain pointers to them. Clearing the shared slot then turns the frame listeners left behind
// in a runtime into no-ops.
Device::~Device() {
    dialogs_->DismissAll();
    uiThread_.Stop();
    hostThread_.Stop();
    *alive_ = nullptr;
    if (CurrentSlot() == this) CurrentSlot() = nullptr;
}

Device* Device::Current() {
    return CurrentSlot();
}

// The listener is not removed from the runtime, so it checks two things on each frame: that the
// device still exists, through the weak pointer, and that this runtime is still the attached one.
// Attaching to a second runtime therefore silences the first. Attach once per runtime, as each
// call adds another listener.
void Device::AttachTo(engine::Runtime& runtime) {
    runtime_.store(&runtime);
    std::weak_ptr<Device*> alive = alive_;
    engine::Runtime* rt = &runtime;
    runtime.AddFrameStartListener([alive, rt] {
        auto slot = alive.lock();
        if (slot && *slot && (*slot)->runtime_.load() == rt) (*slot)->OnFrameStart(*rt);
    });
}

// Queued actions are kept and run once a runtime is attached again and they are due.
void Device::Detach() {
    runtime_.store(nullptr);
}

// The profile's own value is returned as it stands; otherwise the system language is mapped to a
// two-letter code, with all Chinese variants giving "zh" and unlisted languages "en".
std::string Device::LocalLanguage() const {
    if (!profile_.localLanguage.empty()) return profile_.localLanguage;
    using L = engine::SystemLanguage;
    switch (GetSystemLanguage()) {
        case L::Chinese:
        case L::ChineseSimplified:
        case L::ChineseTraditional:
            return "zh";
        case L::Japanese:
            return "ja";
        case L::Korean:
            return "ko";
        case L::French:
            return "fr";
        case L::German:
            return "de";
        case L::Spanish:
            return "es";
        case L::Russian:
            return "ru";
        case L::Vietnamese:
            return "vi";
        default:
            return "en";
    }
}

void Device::SetInternetReachability(engine::NetworkReachability value) {
    JournalEntry e;
    e.kind = "reachability";
    e.className = "Application";
    e.method = "SetInternetReachability";
    e.args = base::Json::array({ReachabilityName(value)});
    // The app changes first, so the journal entry is written once the new value is in force.
    app_.SetInternetReachability(value);
    journal_.Record(std::move(e));
}

bool Device::OpenJournalFile(const std::filesystem::path& file, std::string* error) {
    return journal_.OpenFile(file, error);
}

void Device::OpenUrl(const std::string& url) {
    JournalEntry e;
    e.kind = "app";
    e.className = "Application";
    e.method = "OpenURL";
    e.args = base::Json::array({url});
    journal_.Record(std::move(e));
}

void Device::Quit() {
    JournalEntry e;
    e.kind = "app";
    e.className = "Application";
    e.method = "Quit";
    // Journalled before the app is told to quit, so the entry precedes whatever quitting sets off.
    journal_.Record(std::move(e));
    app_.Quit();
}

void Device::RequestAdvertisingIdentifier(AdvertisingIdCallback callback) {
    JournalEntry e;
    e.kind = "app";
    e.className = "AdvertisingId";
    e.method = "Request";
    journal_.Record(std::move(e));
    // Queued even though the answer is known, so the callback never runs inside this call but at a
    // later frame start. The journal thus shows "Request" and "Answer" as separate entries.
    RunOnMainThread([this, callback = std::move(callback)] {
        JournalEntry a;
        a.kind = "app";
        a.className = "AdvertisingId";
        a.method = "Answer";
        a.args = base::Json::array(
            {profile_.advertisingId, profile_.adTrackingEnabled, profile_.advertisingIdError});
        journal_.Record(std::move(a));
        if (callback)
            callback(profile_.advertisingId, profile_.adTrackingEnabled,
                     profile_.advertisingIdError);
    });
}

void Device::SendHostMessage(std::string objectName, std::string method, std::string text,
                             double delaySeconds) {
    // A delayed message is queued and comes back through this function without a delay, so its
    // journal entry and its choice of runtime belong to the moment of delivery.
    if (delaySeconds > 0) {
        RunOnMainThread(
            [this, objectName = std::move(objectName), method = std::move(method),
             text = std::move(text)]() mutable {
                SendHostMessage(std::move(objectName), std::move(method), std::move(text));
            },
            delaySeconds);
        return;
    }
    JournalEntry e;
    e.kind = "message";
    e.className = objectName;
    e.method = method;
    e.args = base::Json::array({text});
    // The attached runtime has priority, and the process's current one is the fallback. With
    // neither, the message is journalled with an error and dropped, not kept for later.
    engine::Runtime* rt = runtime_.load();
    if (!rt) rt = engine::Runtime::Current();
    if (!rt) {
        e.error = "no frame loop to deliver to";
        journal_.Record(std::move(e));
        engine::Log::Warning("device: host message " + method + " for '" + objectName +
                             "' dropped: no frame loop");
        return;
    }
    journal_.Record(std::move(e));
    rt->SendMessage(std::move(objectName), std::move(method), std::move(text));
}

void Device::RunOnMainThread(std::function<void()> action, double delaySeconds) {
    std::lock_guard lock(scheduleMutex_);
    // The delay counts from now_, the time taken at the last frame start, not from the moment of
    // the call. With now_ at 2.0, a delay of 0.5 is due at 2.5; a negative delay counts as zero.
    scheduled_.emplace(now_ + (delaySeconds > 0 ? delaySeconds : 0), std::move(action));
}

void Device::RunAfterFrames(std::int64_t frames, std::function<void()> action) {
    std::lock_guard lock(scheduleMutex_);
    // On frame 10, a count of 2 is due at the start of frame 12. Zero or less is due at the next
    // frame start that collects work.
    scheduledFrames_.emplace(frame_ + (frames > 0 ? frames : 0), std::move(action));
}

void Device::Deliver(const ServiceAnswer& answer, AnswerThread thread, std::function<void()> action,
                     const std::string& className, const std::string& method) {
    // The action is discarded here, so callers' callbacks stay silent. The journal notes "no
    // answer", unless the class name is empty.
    if (answer.Is(Outcome::None)) {
        if (!className.empty())
            Record("answer", className, method, base::Json::array(), answer.ToJson(), "no answer");
        return;
    }
    // Runs on the main thread once the delay is over, and only once, since it moves the action
    // out.
    auto run = [this, thread, action = std::move(action)]() mutable {
        if (thread == AnswerThread::Main) {
            action();
            return;
        }
        {
            std::lock_guard lock(inFlightMutex_);
            // Counted before the post, so the next frame start cannot miss an answer that is still
            // waiting in the thread's queue.
            ++inFlight_;
        }
        // Counted down however the action ends, also when the thread drops it at shutdown.
        std::shared_ptr<void> done(nullptr, [this](void*) {
            // A shared_ptr that holds null still calls its deleter when the last copy goes. The
            // task holds a copy, so the count drops when the task is destroyed, whether it ran or
            // not.
            std::lock_guard lock(inFlightMutex_);
            --inFlight_;
            inFlightDone_.notify_all();
        });
        auto task = [done, action = std::move(action)]() mutable { action(); };
        (thread == AnswerThread::Host ? hostThread_ : uiThread_).Post(std::move(task));
    };
    // A delay in frames takes precedence; the delay in seconds is used only when no positive frame
    // count is given.
    if (answer.delayFrames > 0)
        RunAfterFrames(answer.delayFrames, std::move(run));
    else
        RunOnMainThread(std::move(run), answer.delaySeconds);
}

std::uint64_t Device::Record(std::string kind, std::string className, std::string method,
                             base::Json args, base::Json result, std::string error) {
    JournalEntry e;
    e.kind = std::move(kind);
    e.className = std::move(className);
    e.method = std::move(method);
    // The journal gets an array in either case: a lone value such as "x" is wrapped as ["x"].
    e.args = args.is_array() ? std::move(args) : base::Json::array({std::move(args)});
    e.result = std::move(result);
    e.error = std::move(error);
    return journal_.Record(std::move(e));
}

std::filesystem::path Device::ServiceDataDir() const {
    return app_.Home().Root() / "device";
}

// Takes an absolute time, unlike RunOnMainThread, which adds a delay to now_.
void Device::ScheduleAt(double due, std::function<void()> action) {
    std::lock_guard lock(scheduleMutex_);
    scheduled_.emplace(due, std::move(action));
}

void Device::OnFrameStart(engine::Runtime& runtime) {
    const engine::Clock& clock = runtime.GetClock();
    if (clock.Mode() == engine::ClockMode::Fixed) {
        // With a fixed clock, frames do not follow real time, so a worker's answer could land on a
        // different frame in each run. Waiting for posted actions to finish pins it down. The wait
        // gives up after two real seconds, so an action that blocks for longer delays the frame
        // but does not hang it.
        std::unique_lock lock(inFlightMutex_);
        inFlightDone_.wait_for(lock, std::chrono::seconds(2), [this] { return inFlight_ == 0; });
    }
    // Set before the actions run, so that what they journal is stamped with this frame.
    journal_.SetFrame(clock.FrameCount());
    std::vector<std::function<void()>> due;
    {
        std::lock_guard lock(scheduleMutex_);
        now_ = clock.RealtimeSinceStartup();
        frame_ = clock.FrameCount();
        // Only what was due when the frame began: actions scheduled by these actions wait
        // for a later frame, so a chain of zero-delay actions cannot stall the frame.
        // The tolerance keeps a sum of frame steps like 0.1 s from landing a frame late.
        auto end = scheduled_.upper_bound(now_ + 1e-6);
        for (auto it = scheduled_.begin(); it != end; ++it) due.push_back(std::move(it->second));
        scheduled_.erase(scheduled_.begin(), end);
        // Frame-counted actions are collected after the timed ones and so run after them in the
        // same frame; one due at frame 12 is included when frame_ is 12.
        auto endFrames = scheduledFrames_.upper_bound(frame_);
        for (auto it = scheduledFrames_.begin(); it != endFrames; ++it)
            due.push_back(std::move(it->second));
        scheduledFrames_.erase(scheduledFrames_.begin(), endFrames);
    }
    // Runs without scheduleMutex_, because actions may call RunOnMainThread or RunAfterFrames,
    // which take it. An exception is reported to the runtime for that action alone, and the
    // remaining ones still run.
    for (auto& action : due) {
        try {
            action();
        } catch (...) {
            runtime.ReportException(std::current_exception(), "device main-thread action");
        }
    }
}

}  // namespace device
