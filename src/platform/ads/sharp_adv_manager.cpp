/*
 * Runs the cycle of loading, showing and reloading a rewarded ad. Init starts the SDK, and its
 * completion callback sets isInit and calls Preload, which registers the Events listener and asks
 * for the first ad. From then on the SDK's notifications arrive through Events at the manager's On
 * methods, which request the next load, report the impression or pass the result to Finish.
 * GetInstance fills in the key and the ad unit that these steps use. Play stores one script
 * callback, and Finish uses it up.
 */
#include "platform/ads/sharp_adv_manager.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <ctime>

#include "base/number_format.h"
#include "device/analytics_service.h"
#include "engine/log.h"
#include "engine/object.h"
#include "engine/scene_object.h"
#include "platform/android_host.h"
#include "platform/platform_utils_sharp.h"

namespace shell {

namespace {

// Looked up afresh for each use and null when there is no device, so callers must check the result
// or know that it was just checked.
device::AdMediationService* Sdk() {
    device::Device* d = AndroidHost::Phone();
    return d ? &d->AdMediation() : nullptr;
}

std::string UtcNow() {
    const std::time_t now = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
    std::tm utc{};
    // gmtime_r fills the local struct, where gmtime would use a static one shared between threads.
    gmtime_r(&now, &utc);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &utc);
    return text;
}

}  // namespace

// Forwards the SDK's notifications to the manager while it lives.
class SharpAdvManager::Events : public device::AdMediationService::RewardedListener {
  public:
    explicit Events(SharpAdvManager* owner) : owner_(owner) {}

    void OnLoaded(const std::string&, const AdInfo&) override {
        if (auto* m = owner_.Get()) m->OnLoaded();
    }
    void OnLoadFailed(const std::string&, const device::AdMediationService::ErrorInfo&) override {
        if (auto* m = owner_.Get()) m->OnLoadFailed();
    }
    void OnDisplayed(const std::string&, const AdInfo& info) override {
        if (auto* m = owner_.Get()) m->OnDisplayed(info);
    }
    // A click changes nothing in the load and show cycle.
    void OnClicked(const std::string&, const AdInfo&) override {}
    void OnRevenuePaid(const std::string&, const AdInfo& info) override {
        if (auto* m = owner_.Get()) m->OnRevenuePaid(info);
    }
    void OnHidden(const std::string&, const AdInfo&) override {
        if (auto* m = owner_.Get()) m->OnHidden();
    }
    void OnDisplayFailed(const std::string&, const device::AdMediationService::ErrorInfo&,
                         const AdInfo&) override {
        if (auto* m = owner_.Get()) m->OnDisplayFailed();
    }
    void OnReceivedReward(const std::string&, const device::AdMediationService::Reward&,
                          const AdInfo&) override {
        if (auto* m = owner_.Get()) m->OnReceivedReward();
    }

  private:
    // A handle is used so that each notification can test whether the manager still exists; late
    // ones are dropped.
    engine::Handle<SharpAdvManager> owner_;
};

// The settings are read only when the instance is created. Later calls return early, so they leave
// changed SDKKey or ADUnitId values alone.
SharpAdvManager* SharpAdvManager::GetInstance() {
    if (SharpAdvManager* m = ins.Get()) return m;
    engine::SceneObject* host = engine::SceneObject::Create("");
    SharpAdvManager* m = host->AddComponent<SharpAdvManager>();
    ins = m;
    engine::Object::DontDestroyOnLoad(host);
    host->SetName("ADVIns");
    m->SDKKey = AndroidHost::SdkSetting("adMediationSdkKey", std::string(86, 'k'));
    m->ADUnitId = AndroidHost::SdkSetting("rewardedAdUnitId", "0123456789abcdef");
    return m;
}

double SharpAdvManager::RetryDelay(std::int32_t failures) {
    return std::pow(2.0, std::min<std::int32_t>(6, failures));
}

std::string SharpAdvManager::RevenueText(double revenue) {
    return base::FormatValue(base::FormatArg(revenue), "");
}

// An empty creative identifier is sent as "unknown" and an empty placement as "default", so
// neither goes out blank. The revenue is passed on as it is, not as RevenueText formats it.
std::vector<std::pair<std::string, base::Json>> SharpAdvManager::ImpressionParameters(
    const AdInfo& info, const std::string& utcNow) {
    return {
        {"ad_format", "rewarded"},
        {"ad_platform", "applovin"},
        {"ad_unit_id", info.adUnitId},
        {"ad_network", info.networkName},
        {"ad_creative_id", info.creativeIdentifier.empty() ? "unknown" : info.creativeIdentifier},
        {"ad_placement", info.placement.empty() ? "default" : info.placement},
        {"ad_revenue", info.revenue},
        {"ad_revenue_precision", info.revenuePrecision},
        {"timestamp", utcNow}};
}

void SharpAdvManager::Init() {
    device::AdMediationService* sdk = Sdk();
    if (!sdk) return;
    // Initialisation may finish after this component is gone, so the callback captures a handle
    // and not this.
    engine::Handle<SharpAdvManager> self(this);
    sdk->SetSdkKey(SDKKey);
    sdk->InitializeSdk([self](const device::AdMediationService::SdkConfiguration& c) {
        SharpAdvManager* m = self.Get();
        if (!m) return;
        m->ShowDebugger();
        if (c.isSuccessfullyInitialized) {
            m->isInit = true;
            m->Preload();
        } else {
            // No ad is requested in this case, and nothing here repeats the initialisation;
            // IsVideoAdReady stays false until a later Init succeeds.
            m->isInit = false;
        }
    });
    sdk->SetVerboseLogging(true);
    sdk->SetMuted(true);
}

void SharpAdvManager::Preload() {
    device::AdMediationService* sdk = Sdk();
    if (!sdk) return;
    // The listener is created once and reused if Init runs again. It is registered before the load
    // is requested, so that the outcome of that load has somewhere to go.
    if (!events_) events_ = std::make_shared<Events>(this);
    sdk->SetRewardedListener(events_);
    LoadRewardedAd();
}

void SharpAdvManager::LoadRewardedAd() {
    if (device::AdMediationService* sdk = Sdk()) sdk->LoadRewardedAd(ADUnitId);
}

// LoadRewardedAd looks the SDK up after the wait, so a device that has disappeared meanwhile just
// means no load.
engine::Routine SharpAdvManager::LoadAfter(double seconds) {
    co_await engine::Seconds{seconds};
    LoadRewardedAd();
}

bool SharpAdvManager::IsVideoAdReady() const {
    device::AdMediationService* sdk = Sdk();
    return isInit && sdk && sdk->IsRewardedAdReady(ADUnitId);
}

void SharpAdvManager::Play(bridge::LuaFunction callBack) {
    // Stored before the ad is shown, so it is in place when the SDK reports the result; it
    // replaces a callback still pending from an earlier call.
    _onRewardedAdFinished = std::move(callBack);
    if (!IsVideoAdReady()) return;
    engine::Log::Info("Ad ShowVideoAd");
    // IsVideoAdReady has just found the SDK present, so the pointer is not checked again.
    Sdk()->ShowRewardedAd(ADUnitId);
}

// Only writes a log line; no debugger is opened.
void SharpAdvManager::ShowDebugger() {
    engine::Log::Info("Not Test ,not show Debugger");
}

void SharpAdvManager::OnDestroy() {
    // Only the registered instance clears ins, so destroying another component of this class
    // leaves the live one reachable.
    if (ins.Get() == this) ins = nullptr;
}

void SharpAdvManager::OnLoaded() {
    // Ends the run of failures, so the next failed load waits 2 seconds again.
    retryAttempt = 0;
}

void SharpAdvManager::OnLoadFailed() {
    // Counted before the delay is computed: the first failure waits 2^1 = 2 seconds, the third 2^3
    // = 8.
    ++retryAttempt;
    StartRoutine(LoadAfter(RetryDelay(retryAttempt)));
}

void SharpAdvManager::OnDisplayed(const AdInfo& info) {
    if (device::Device* d = AndroidHost::Phone()) {
        // A failed report is logged here and does not reach the SDK's notification code; the log
        // line after this block is written either way.
        try {
            d->Analytics().LogEvent("ad_impression", ImpressionParameters(info, UtcNow()));
        } catch (const std::exception& e) {
            engine::Log::Error(std::string("记录广告事件失败: ") + e.what());
        }
    }
    engine::Log::Info("[LOG AD PLAY INFO]=>\n" + info.ToString());
}

void SharpAdvManager::OnHidden() {
    // The ad that was shown is used up, so its replacement is requested as soon as it closes.
    LoadRewardedAd();
}

void SharpAdvManager::OnDisplayFailed() {
    // The next load is requested before the script's callback runs.
    LoadRewardedAd();
    Finish(false);
}

void SharpAdvManager::OnReceivedReward() {
    Finish(true);
}

void SharpAdvManager::OnRevenuePaid(const AdInfo& info) {
    const std::string revenue = RevenueText(info.revenue);
    engine::Log::Info("ApplovinManager OnRewardedAdRevenuePaidEvent currentImpressionRevenue = " +
                      revenue);
    // Both parameters carry the same revenue text.
    PlatformUtilsSharp::TrackEvent("max_ad_impression",
                                   {{"value", revenue}, {"af_revenue", revenue}});
}

void SharpAdvManager::Finish(bool rewarded) {
    // The callback is gone after the first result, so a further notification for the same play
    // does nothing.
    if (!_onRewardedAdFinished.IsValid()) return;
    // Cleared first: a callback that plays again keeps its new request.
    bridge::LuaFunction callback = std::move(_onRewardedAdFinished);
    _onRewardedAdFinished = bridge::LuaFunction();
    callback(rewarded);
}

}  // namespace shell
