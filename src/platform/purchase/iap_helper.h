#pragma once
// The scripts' purchase facade: they register their functions (a finished purchase, a failed
// one, and the online verification of a store purchase) and buy, list prices and confirm
// through it; the stores' answers come back through it. The shell never grants anything:
// every finished store purchase goes to the verification function and is confirmed only when
// the scripts call ConfirmPurchaseEx. A function the scripts have not registered is skipped.

#include <cstdint>
#include <optional>
#include <string>

#include "bridge/lua_function.h"
#include "core/host_config.h"
#include "core/script_value.h"

namespace shell {

class IAPHelper {
  public:
    static inline std::int32_t appStore = 1;
    static inline std::string packageName = HostConfig::packageName;
    static inline std::string resPackageName = HostConfig::packageName;

    static void Init(bridge::LuaFunction onPurchaseItemFinished,
                     bridge::LuaFunction onPurchaseItemFailed);
    static void RegisterIAPLuaOnlineNewHandler(bridge::LuaFunction luaFunction);
    // `jsonStr` must be a JSON array of product ids; it goes to IAPManagerAndroid.InitList as
    // it stands. Throws std::invalid_argument when it is not one.
    static void InitPriceItems(const std::string& jsonStr);
    static void BuyItemEx(const std::string& productId, const std::string& developerPayload,
                          const std::string& exData);
    static void ConfirmPurchaseEx(const std::string& productId, const std::string& purchaseToken);
    // The localized price, or none (also on any error).
    static std::optional<std::string> GetLocalPriceString(const std::string& productId);
    static void BuyItemQuick(const std::string&, const std::string&, const bridge::LuaFunction&,
                             const ScriptValue&, const ScriptValue&) {}

    // The verification function with the store's JSON.
    static void VerifyPurchaseAndroid(const std::string& jsonStr);
    // The verification function with the JSON and the pay type (1 Alipay, 2 WeChat Pay).
    static void VerifyPurchaseAndroid(const std::string& jsonStr, std::int32_t payType);
    // The finished function with the receipt and the raw purchase JSON.
    static void VerifyPurchaseAndroid(const std::string& receipt, const std::string& rawJSON);
    // The finished function with {"productId", "transactionId", "receiptData", "payload"}.
    static void VerifyPurchaseIOS(const std::string& productId, const std::string& transactionId,
                                  const std::string& originalReceipt);
    // `rawJSON` is none when the store has no raw purchase data for the failure.
    static void PurchaseFailed(const std::string& errorMessage,
                               const std::optional<std::string>& rawJSON);

    static inline bridge::LuaFunction _onPurchaseItemFinished;
    static inline bridge::LuaFunction _onPurchaseItemFaild;
    static inline bridge::LuaFunction _luaVerifyPurchaseAndroidCallback;
};

}  // namespace shell
