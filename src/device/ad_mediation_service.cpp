/*
 * Plays a rewarded-ad SDK from scripted answers. Initialising, loading and showing each record the
 * call, take the next answer of their own script and deliver the result on the main thread. A
 * successful load puts the ad unit into ready_, and showing takes it out again, so each show needs
 * a fresh load. The mutex guards the listener, ready_ and initialized_, and is released before any
 * callback runs, because callbacks may call back into the service.
 */
#include "device/ad_mediation_service.h"

#include "base/json.h"
#include "device/device.h"

namespace device {

std::string AdMediationService::AdInfo::ToString() const {
    return "[MediatedNetworkInfo adUnitId: " + adUnitId + ", networkName: " + networkName +
           ", creativeIdentifier: " + creativeIdentifier + ", placement: " + placement +
           ", revenue: " + base::DumpJson(base::Json(revenue)) +
           ", revenuePrecision: " + revenuePrecision + "]";
}

AdMediationService::AdMediationService(Device& device)
    : device_(device),
      init_(device.Profile().Service("ads").Script("init")),
      load_(device.Profile().Service("ads").Script("load")),
      show_(device.Profile().Service("ads").Script("show")) {}

// Every field the answer leaves out gets a fallback, so a bare success still yields a complete
// record, with a revenue of 0.0125. The placement may stay empty here; ShowRewardedAd fills it in
// from its argument.
AdMediationService::AdInfo AdMediationService::InfoOf(const ServiceAnswer& a,
                                                      const std::string& adUnitId) const {
    AdInfo info;
    info.adUnitId = adUnitId;
    info.networkName = a.Value("network", "AppLovin");
    info.creativeIdentifier = a.Value("creativeId", "");
    info.placement = a.Value("placement", "");
    info.revenue = a.Number("revenue", 0.0125);
    info.revenuePrecision = a.Value("revenuePrecision", "exact");
    return info;
}

void AdMediationService::SetSdkKey(const std::string& key) {
    device_.Record("sdk", kClass, "SetSdkKey", base::Json::array({key}));
}

void AdMediationService::InitializeSdk(std::function<void(const SdkConfiguration&)> onInitialized) {
    device_.Record("sdk", kClass, "InitializeSdk");
    const ServiceAnswer a = init_.Next();
    device_.Deliver(
        a, AnswerThread::Main,
        [this, a, done = std::move(onInitialized)] {
            SdkConfiguration c;
            c.isSuccessfullyInitialized = a.Is(Outcome::Success);
            {
                // The state is stored before the callback runs, so IsRewardedAdReady is already
                // usable inside it. A later initialisation that fails sets the flag back to false.
                std::lock_guard lock(mutex_);
                initialized_ = c.isSuccessfullyInitialized;
            }
            device_.Record("answer", kClass, "InitializeSdk", base::Json::array(), a.ToJson());
            if (done) done(c);
        },
        kClass, "InitializeSdk");
}

void AdMediationService::SetVerboseLogging(bool on) {
    device_.Record("sdk", kClass, "SetVerboseLogging", base::Json::array({on}));
}

void AdMediationService::SetMuted(bool muted) {
    device_.Record("sdk", kClass, "SetMuted", base::Json::array({muted}));
}

void AdMediationService::ShowMediationDebugger() {
    device_.Record("sdk", kClass, "ShowMediationDebugger");
}

// Only a weak reference is kept, so the caller must own the listener for as long as it wants
// notifications. Answers look the listener up on delivery, which means one set after a load was
// requested still receives its result.
void AdMediationService::SetRewardedListener(std::weak_ptr<RewardedListener> listener) {
    device_.Record("sdk", kClass, "SetRewardedListener");
    std::lock_guard lock(mutex_);
    listener_ = std::move(listener);
}

void AdMediationService::LoadRewardedAd(const std::string& adUnitId) {
    device_.Record("sdk", kClass, "LoadRewardedAd", base::Json::array({adUnitId}));
    const ServiceAnswer a = load_.Next();
    device_.Deliver(
        a, AnswerThread::Main,
        [this, a, adUnitId] {
            device_.Record("answer", kClass, "LoadRewardedAd", base::Json::array({adUnitId}),
                           a.ToJson());
            std::shared_ptr<RewardedListener> l;
            {
                std::lock_guard lock(mutex_);
                // Turning the weak reference into a shared one keeps the listener alive through
                // the calls below, even if its owner lets go meanwhile. ready_ is updated whether
                // or not a listener exists, and before OnLoaded, so the listener may show the ad
                // from within that call.
                l = listener_.lock();
                if (a.Is(Outcome::Success))
                    ready_.insert(adUnitId);
                else
                    ready_.erase(adUnitId);
            }
            if (!l) return;
            // A failure without details reports code 204 and "No Fill". Since anything but success
            // lands here, a cancelled load does too.
            if (a.Is(Outcome::Success))
                l->OnLoaded(adUnitId, InfoOf(a, adUnitId));
            else
                l->OnLoadFailed(adUnitId,
                                {a.code ? a.code : 204, a.message.empty() ? "No Fill" : a.message});
        },
        kClass, "LoadRewardedAd");
}

// Both conditions must hold: a unit loaded before initialisation stays in ready_ but is reported
// as not ready until InitializeSdk has succeeded.
bool AdMediationService::IsRewardedAdReady(const std::string& adUnitId) const {
    std::lock_guard lock(mutex_);
    return initialized_ && ready_.count(adUnitId) > 0;
}

// customData goes into the record only; no notification carries it.
void AdMediationService::ShowRewardedAd(const std::string& adUnitId, const std::string& placement,
                                        const std::string& customData) {
    device_.Record("sdk", kClass, "ShowRewardedAd",
                   base::Json::array({adUnitId, placement, customData}));
    bool ready;
    {
        std::lock_guard lock(mutex_);
        // Erasing tests and uses up the loaded ad in one step under the lock, so of two shows
        // after a single load only the first finds it. This happens at the call, not at the
        // answer, and the unit is gone even if the display then fails.
        ready = ready_.erase(adUnitId) > 0;
    }
    // The script advances even when no ad is ready, so every show consumes one answer; the
    // overrides below then turn that answer into a failure.
    ServiceAnswer a = show_.Next();
    if (!ready) {
        // Nothing to show: the SDK reports a display failure.
        a.outcome = Outcome::Failure;
        a.code = -24;
        a.message = "the ad is not ready";
    }
    device_.Deliver(
        a, AnswerThread::Main,
        [this, a, adUnitId, placement] {
            device_.Record("answer", kClass, "ShowRewardedAd", base::Json::array({adUnitId}),
                           a.ToJson());
            std::shared_ptr<RewardedListener> l;
            {
                std::lock_guard lock(mutex_);
                l = listener_.lock();
            }
            if (!l) return;
            AdInfo info = InfoOf(a, adUnitId);
            // A placement in the profile wins over the one passed by the caller.
            if (info.placement.empty()) info.placement = placement;
            // A failed display sends this one notification and stops: no OnDisplayed, and no
            // OnHidden to wait for.
            if (a.Is(Outcome::Failure)) {
                l->OnDisplayFailed(adUnitId,
                                   {a.code ? a.code : -23,
                                    a.message.empty() ? "the ad failed to display" : a.message},
                                   info);
                return;
            }
            // The order is fixed: displayed, revenue paid, an optional click, the reward, hidden.
            // A cancel follows the same path but skips the reward, so OnHidden alone does not mean
            // that the player earned it.
            l->OnDisplayed(adUnitId, info);
            l->OnRevenuePaid(adUnitId, info);
            if (a.Flag("clicked", false)) l->OnClicked(adUnitId, info);
            // Without scripted values the reward is 1 "coins". The cast drops a fraction, so an
            // amount of 2.9 arrives as 2.
            if (a.Is(Outcome::Success))
                l->OnReceivedReward(adUnitId,
                                    {a.Value("rewardLabel", "coins"),
                                     static_cast<int>(a.Number("rewardAmount", 1))},
                                    info);
            l->OnHidden(adUnitId, info);
        },
        kClass, "ShowRewardedAd");
}

}  // namespace device
