#pragma once
// Rewarded video ads through the ad mediation SDK: it initialises the SDK, keeps one rewarded
// ad loaded (a failed load is retried after 2^min(6, n) seconds of game time, n the failures in
// a row), plays it on the scripts' request and tells them whether the reward was earned; it
// reports every impression to the analytics SDK ("ad_impression") and every paid
// impression's revenue to the attribution SDK ("max_ad_impression"). One instance, on the
// scene object "ADVIns" kept across scene loads.

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "base/json.h"
#include "bridge/lua_function.h"
#include "device/ad_mediation_service.h"
#include "engine/behaviour.h"
#include "engine/class_description.h"
#include "engine/handle.h"
#include "engine/routine.h"

namespace shell {

class SharpAdvManager : public engine::Behaviour {
  public:
    using AdInfo = device::AdMediationService::AdInfo;

    template <class D>
    static void Describe(D& d) {
        d.Name("SharpAdvManager").Base(engine::kClass<engine::Behaviour>);
        d.Field("SDKKey", &SharpAdvManager::SDKKey);
        d.Field("ADUnitId", &SharpAdvManager::ADUnitId);
        d.Field("isInit", &SharpAdvManager::isInit, engine::kScriptOnly);
        d.Field("retryAttempt", &SharpAdvManager::retryAttempt, engine::kScriptOnlyReadOnly);
    }

    static SharpAdvManager* GetInstance();
    // The delay before the next load after `failures` failed loads in a row: 2, 4, 8, 16, 32,
    // then 64 seconds.
    static double RetryDelay(std::int32_t failures);
    // The "ad_impression" parameters of an impression, in the order the analytics event
    // takes them, stamped with `utcNow` ("yyyy-MM-dd HH:mm:ss").
    static std::vector<std::pair<std::string, base::Json>> ImpressionParameters(
        const AdInfo& info, const std::string& utcNow);
    // The revenue as decimal text with a period.
    static std::string RevenueText(double revenue);

    void Init();
    bool IsVideoAdReady() const;
    void Play(bridge::LuaFunction callBack);
    void ShowDebugger();

    void OnDestroy() override;

    static inline engine::Handle<SharpAdvManager> ins;
    std::string SDKKey;
    std::string ADUnitId;
    bool isInit = false;
    std::int32_t retryAttempt = 0;

  private:
    class Events;
    friend class Events;

    void Preload();
    void LoadRewardedAd();
    engine::Routine LoadAfter(double seconds);
    void OnLoaded();
    void OnLoadFailed();
    void OnDisplayed(const AdInfo& info);
    void OnHidden();
    void OnDisplayFailed();
    void OnReceivedReward();
    void OnRevenuePaid(const AdInfo& info);
    void Finish(bool rewarded);

    bridge::LuaFunction _onRewardedAdFinished;
    std::shared_ptr<Events> events_;
};

}  // namespace shell
