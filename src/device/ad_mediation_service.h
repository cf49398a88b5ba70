#pragma once
// The ad mediation SDK of the stand-in phone, for rewarded video ads: SDK key, initialisation,
// verbose logging and muting, loading, readiness, showing, and the eight rewarded-ad
// notifications (loaded, load failed, displayed, clicked, revenue paid, hidden, display
// failed, reward received), delivered on the main thread as the SDK does. The profile's "ads"
// key scripts "init", "load" (success; a failure with its code and message) and "show" (success:
// displayed, revenue paid, reward received, hidden; cancel: closed before the reward; failure:
// display failed), with the ad's "network", "creativeId", "placement", "revenue" and
// "revenuePrecision".

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <set>
#include <string>

#include "device/service_answer.h"

namespace device {

class Device;

class AdMediationService {
  public:
    struct AdInfo {
        std::string adUnitId;
        std::string networkName;
        std::string creativeIdentifier;  // empty: none
        std::string placement;           // empty: none
        double revenue = 0;
        std::string revenuePrecision;
        std::string ToString() const;
    };
    struct ErrorInfo {
        std::int64_t code = 0;
        std::string message;
    };
    struct Reward {
        std::string label;
        int amount = 0;
    };
    struct SdkConfiguration {
        bool isSuccessfullyInitialized = false;
    };
    // The app's side of the rewarded-ad notifications; the SDK keeps it weakly.
    class RewardedListener {
      public:
        virtual ~RewardedListener() = default;
        virtual void OnLoaded(const std::string& adUnitId, const AdInfo& info) = 0;
        virtual void OnLoadFailed(const std::string& adUnitId, const ErrorInfo& error) = 0;
        virtual void OnDisplayed(const std::string& adUnitId, const AdInfo& info) = 0;
        virtual void OnClicked(const std::string& adUnitId, const AdInfo& info) = 0;
        virtual void OnRevenuePaid(const std::string& adUnitId, const AdInfo& info) = 0;
        virtual void OnHidden(const std::string& adUnitId, const AdInfo& info) = 0;
        virtual void OnDisplayFailed(const std::string& adUnitId, const ErrorInfo& error,
                                     const AdInfo& info) = 0;
        virtual void OnReceivedReward(const std::string& adUnitId, const Reward& reward,
                                      const AdInfo& info) = 0;
    };

    static constexpr const char* kClass = "AdMediation";

    explicit AdMediationService(Device& device);

    void SetSdkKey(const std::string& key);
    void InitializeSdk(std::function<void(const SdkConfiguration&)> onInitialized);
    void SetVerboseLogging(bool on);
    void SetMuted(bool muted);
    void ShowMediationDebugger();
    void SetRewardedListener(std::weak_ptr<RewardedListener> listener);

    void LoadRewardedAd(const std::string& adUnitId);
    bool IsRewardedAdReady(const std::string& adUnitId) const;
    void ShowRewardedAd(const std::string& adUnitId, const std::string& placement = {},
                        const std::string& customData = {});

  private:
    AdInfo InfoOf(const ServiceAnswer& a, const std::string& adUnitId) const;

    Device& device_;
    AnswerScript init_;
    AnswerScript load_;
    AnswerScript show_;
    mutable std::mutex mutex_;
    std::weak_ptr<RewardedListener> listener_;
    std::set<std::string> ready_;
    bool initialized_ = false;
};

}  // namespace device
