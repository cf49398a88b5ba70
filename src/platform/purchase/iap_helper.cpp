/*
 * Passes purchase calls from the scripts to IAPManagerAndroid and passes store results back to
 * three stored Lua functions. Init and RegisterIAPLuaOnlineNewHandler fill those functions and
 * should run before a purchase, since a result that finds its function unset is dropped without
 * being kept for later. Buying, price lookup and confirmation likewise do nothing when there is no
 * manager instance.
 */
#include "platform/purchase/iap_helper.h"

#include <stdexcept>

#include "base/json.h"
#include "engine/log.h"
#include "platform/log_privacy.h"
#include "platform/purchase/iap_manager_android.h"

namespace shell {

void IAPHelper::Init(bridge::LuaFunction onPurchaseItemFinished,
                     bridge::LuaFunction onPurchaseItemFailed) {
    // A later Init replaces both functions at once; the verification function is stored separately
    // and is not touched.
    _onPurchaseItemFinished = std::move(onPurchaseItemFinished);
    _onPurchaseItemFaild = std::move(onPurchaseItemFailed);
}

void IAPHelper::RegisterIAPLuaOnlineNewHandler(bridge::LuaFunction luaFunction) {
    _luaVerifyPurchaseAndroidCallback = std::move(luaFunction);
}

void IAPHelper::InitPriceItems(const std::string& jsonStr) {
    auto parsed = base::ParseJson(jsonStr);
    // The check comes before the manager lookup, so bad input throws even when there is no
    // manager. Only the outer array is checked: an empty array passes, and the elements are not
    // looked at.
    if (!parsed || !parsed.value.is_array())
        throw std::invalid_argument("IAPHelper.InitPriceItems: not a JSON array of product ids");
    if (IAPManagerAndroid* m = IAPManagerAndroid::GetInstance()) m->InitList(jsonStr);
}

void IAPHelper::BuyItemEx(const std::string& productId, const std::string& developerPayload,
                          const std::string& exData) {
    // Masking applies to the log line only; the manager receives the payload unchanged.
    engine::Log::Info("PurchaseItemExt IAPManagerAndroid" + productId + " " +
                      LogPrivacy::Masked(developerPayload));
    if (IAPManagerAndroid* m = IAPManagerAndroid::GetInstance())
        m->PurchaseItem(productId, developerPayload, exData);
}

void IAPHelper::ConfirmPurchaseEx(const std::string& productId, const std::string& purchaseToken) {
    // Confirming means consuming the purchase at the store, so scripts should call this only once
    // the purchase has been verified.
    if (IAPManagerAndroid* m = IAPManagerAndroid::GetInstance())
        m->ConsumePurchase(productId, purchaseToken);
}

std::optional<std::string> IAPHelper::GetLocalPriceString(const std::string& productId) {
    try {
        IAPManagerAndroid* m = IAPManagerAndroid::GetInstance();
        // A missing manager, a missing price and a thrown exception all look the same to the
        // caller: no value.
        return m ? m->GetLocalizedPriceString(productId) : std::nullopt;
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

void IAPHelper::VerifyPurchaseAndroid(const std::string& jsonStr) {
    if (_luaVerifyPurchaseAndroidCallback.IsValid()) _luaVerifyPurchaseAndroidCallback(jsonStr);
}

void IAPHelper::VerifyPurchaseAndroid(const std::string& jsonStr, std::int32_t payType) {
    if (_luaVerifyPurchaseAndroidCallback.IsValid())
        _luaVerifyPurchaseAndroidCallback(jsonStr, payType);
}

// The type of the second argument picks the overload. A number goes to the verification function,
// but a string, as here, goes to the finished function given to Init.
void IAPHelper::VerifyPurchaseAndroid(const std::string& receipt, const std::string& rawJSON) {
    if (_onPurchaseItemFinished.IsValid()) _onPurchaseItemFinished(receipt, rawJSON);
}

void IAPHelper::VerifyPurchaseIOS(const std::string& productId, const std::string& transactionId,
                                  const std::string& originalReceipt) {
    engine::Log::Info("VerifyPurchaseIOS = " + productId);
    engine::Log::Info("VerifyPurchaseIOS = " + LogPrivacy::Secret(originalReceipt));
    static constexpr std::string_view kMarker = "[developerPayload]";
    std::string receiptData, payload;
    // The marker divides the receipt from the payload, and neither part keeps it:
    // R[developerPayload]P gives the receipt R and the payload P.
    if (auto at = originalReceipt.find(kMarker); at != std::string::npos) {
        receiptData = originalReceipt.substr(0, at);
        payload = originalReceipt.substr(at + kMarker.size());
    }
    const base::Json j{{"productId", productId},
                       {"transactionId", transactionId},
                       {"receiptData", receiptData},
                       {"payload", payload}};
    // The finished function gets one JSON text here, whereas the Android path calls the same
    // function with two arguments, so it must handle both forms.
    if (_onPurchaseItemFinished.IsValid()) _onPurchaseItemFinished(base::DumpJson(j));
}

void IAPHelper::PurchaseFailed(const std::string& errorMessage,
                               const std::optional<std::string>& rawJSON) {
    if (_onPurchaseItemFaild.IsValid()) _onPurchaseItemFaild(errorMessage, rawJSON);
}

}  // namespace shell
