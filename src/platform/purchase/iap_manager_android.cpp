/*
 * Relays the scripts' billing calls to the Android host's purchase helper and takes the host's
 * answers back as text messages. ReceiveMessage picks a handler by method name: one ends the
 * set-up state, one fills the price table, one takes purchases. A purchase is first checked
 * against the keys already reported, then held while _luaReady is false or passed to Verify at
 * once. InitList sets _luaReady, replays the held purchases in order and only then asks the host
 * to set up billing.
 */
#include "platform/purchase/iap_manager_android.h"

#include "base/json.h"
#include "device/android_host_classes.h"
#include "engine/log.h"
#include "engine/runtime.h"
#include "platform/android_host.h"
#include "platform/host_answer.h"
#include "platform/log_privacy.h"
#include "platform/purchase/iap_helper.h"

namespace shell {

using device::AndroidHostClasses;

void IAPManagerAndroid::InitList(const std::string& productsStr) {
    _inInit = true;
    // Set before the replay below, so a purchase that arrives during it goes straight to Verify.
    // Otherwise it would land in the emptied list and wait for another InitList.
    _luaReady = true;
    // Taken out first: a verification function that buys again adds to a fresh list.
    std::vector<std::string> held;
    held.swap(_itemsToVerifyOnline);
    for (const std::string& json : held) {
        engine::Log::Warning("onPurchaseCallback： " + LogPrivacy::Masked(json));
        Verify(json);
    }
    engine::Log::Info("IAPManagerAndroid GooglePlay InitList");
    AndroidHost::CallStatic(AndroidHostClasses::kPurchaseHelper, "initPurchase");
    AndroidHost::CallStatic(AndroidHostClasses::kPurchaseHelper, "getPurchaseItemDetails",
                            productsStr);
}

void IAPManagerAndroid::PurchaseItem(const std::string& productId,
                                     const std::string& developPayload,
                                     const std::string& userAccount) {
    engine::Log::Info("IAPManagerAndroid puchase " + productId);
    AndroidHost::CallStatic(AndroidHostClasses::kPurchaseHelper, "purchaseItem", productId,
                            developPayload, userAccount);
}

// Only this two-argument form reaches the host; the one-argument overload has an empty body.
void IAPManagerAndroid::ConsumePurchase(const std::string& productId, const std::string& token) {
    engine::Log::Info("IAPManagerAndroid ConsumePurchase " + productId);
    AndroidHost::CallStatic(AndroidHostClasses::kPurchaseHelper, "confirmPurchaseOnline", productId,
                            token);
}

std::optional<std::string> IAPManagerAndroid::GetLocalizedPriceString(
    const std::string& productID) const {
    engine::Log::Info("GetLocalizedPriceString " + productID);
    auto it = _priceDic.find(productID);
    // Nothing is returned for a product until a list from the host has named it with a price; the
    // text is the host's own, not formatted here.
    if (it == _priceDic.end()) return std::nullopt;
    return it->second;
}

void IAPManagerAndroid::OnPuchaseInit(const std::string& jsonStr) {
    // Ends the set-up state whatever the answer says; its text is only logged.
    _inInit = false;
    engine::Log::Info("onPuchaseInit： " + LogPrivacy::Masked(jsonStr));
}

void IAPManagerAndroid::OnLoadProductList(const std::string& jsonStr) {
    static constexpr const char* kWho = "IAPManagerAndroid.OnLoadProductList";
    engine::Log::Info("OnLoadProductList： " + LogPrivacy::Masked(jsonStr));
    auto answer = HostAnswer::Object(kWho, jsonStr);
    if (!answer) return;
    auto list = answer->find("list");
    if (list == answer->end() || !list->is_array()) {
        HostAnswer::Fail(kWho, "the answer has no \"list\" array; the prices stay as they were");
        return;
    }
    // Bad entries are counted and reported once after the loop: a list of three with one lacking
    // its price adds two prices and logs one line for the one skipped.
    int skipped = 0;
    for (const auto& product : *list) {
        // An entry that is not an object is never searched for keys; it yields no id and is
        // counted as skipped.
        auto id = product.is_object() ? HostAnswer::Text(product, "productId") : std::nullopt;
        auto price = product.is_object() ? HostAnswer::Text(product, "price") : std::nullopt;
        if (!id || !price) {
            ++skipped;
            continue;
        }
        // A later list overwrites the prices it names and leaves the other products' prices in
        // place.
        _priceDic[*id] = *price;
        engine::Log::Info("_priceDic[product.productId] " + *id + " : " + *price);
    }
    if (skipped > 0)
        HostAnswer::Fail(kWho, std::to_string(skipped) +
                                   " list entries without a text \"productId\" and \"price\" "
                                   "were skipped");
}

void IAPManagerAndroid::OnPurchaseCallback(const std::string& jsonStr) {
    // Tested before _luaReady, so a held purchase already counts as reported and a repeat of it
    // cannot be held twice.
    if (!FirstReport(jsonStr)) {
        engine::Log::Info(
            "onPurchaseCallback: a purchase already handed over in this run; "
            "not handed over again");
        return;
    }
    if (!_luaReady) {
        _itemsToVerifyOnline.push_back(jsonStr);
        return;
    }
    engine::Log::Error("onPurchaseCallback： " + LogPrivacy::Masked(jsonStr));
    Verify(jsonStr);
}

bool IAPManagerAndroid::ReceiveMessage(std::string_view method, const std::string& text) {
    if (method == "OnPuchaseInit")
        OnPuchaseInit(text);
    else if (method == "OnLoadProductList")
        OnLoadProductList(text);
    else if (method == "OnPurchaseCallback")
        OnPurchaseCallback(text);
    else
        return Behaviour::ReceiveMessage(method, text);
    return true;
}

// The token is preferred and the order id is the fallback; an empty string counts as missing. The
// prefixes keep the two kinds apart: token "A1" gives "token:A1" and order "A1" gives "order:A1".
std::string IAPManagerAndroid::PurchaseKey(const std::string& jsonStr) {
    auto parsed = base::ParseJson(jsonStr);
    if (!parsed || !parsed.value.is_object()) return {};
    if (auto token = parsed.value.find("purchaseToken");
        token != parsed.value.end() && token->is_string() && !token->get<std::string>().empty())
        return "token:" + token->get<std::string>();
    if (auto order = parsed.value.find("orderId");
        order != parsed.value.end() && order->is_string() && !order->get<std::string>().empty())
        return "order:" + order->get<std::string>();
    return {};
}

bool IAPManagerAndroid::FirstReport(const std::string& jsonStr) {
    const std::string key = PurchaseKey(jsonStr);
    // A text without a key is never recorded, so each such report passes. Otherwise insert tells
    // whether the key is new: true the first time, false for a repeat.
    return key.empty() || reported_.insert(key).second;
}

void IAPManagerAndroid::Verify(const std::string& jsonStr) {
    // One failing script call must not keep the purchases after it from the scripts.
    try {
        IAPHelper::VerifyPurchaseAndroid(jsonStr);
    } catch (...) {
        // Without a current runtime there is nowhere to report the exception, so it goes on to the
        // caller.
        if (engine::Runtime* rt = engine::Runtime::Current())
            rt->ReportException(std::current_exception(), "IAPHelper verification function");
        else
            throw;
    }
}

}  // namespace shell
