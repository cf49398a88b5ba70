/*
 * Runs purchases through the store purchasing service with one of two store modules, and gives the
 * scripts the store's signature and raw purchase text. Init chooses the module and registers this
 * object as listener; OnInitialized then stores the controller, which the later steps need both to
 * buy and to read purchase data. Purchase sets the in-progress flag, and both outcome callbacks
 * clear it before they call the scripts. Successful purchases are passed on only on Android, once
 * per transaction id.
 */
#include "platform/purchase/iap_manager_huawei.h"

#include "base/json.h"
#include "engine/log.h"
#include "platform/android_host.h"
#include "platform/log_privacy.h"
#include "platform/purchase/iap_helper.h"
#include "platform/purchase/iap_manager.h"

namespace shell {

using Module = device::StorePurchasingService::Module;

void IAPManagerHuawei::Init(const std::vector<std::string>& productIdList) {
    device::StorePurchasingService* service = IAPManager::Service();
    if (!service) {
        OnInitializeFailed("PurchasingUnavailable");
        return;
    }
    // Stored before Initialize is called, because OnInitialized reads it to decide on the query
    // for owned consumables.
    phoneMakerStore_ = IAPHelper::appStore == 3;
    // With the phone maker's module the store name is not asked for, and the flag keeps its
    // earlier value, false in a new object.
    if (!phoneMakerStore_)
        m_IsGooglePlayStoreSelected =
            AndroidHost::IsAndroid() && service->StoreName() == "GooglePlay";
    service->Initialize(weak_from_this(),
                        phoneMakerStore_ ? Module::PhoneMakerStore : Module::Standard,
                        productIdList);
}

void IAPManagerHuawei::Purchase(const std::string& productID, const std::string& developerPayload) {
    if (m_PurchaseInProgress) {
        engine::Log::Info("Please wait, purchase in progress");
        return;
    }
    if (!m_StoreController) {
        engine::Log::Error("Purchasing is not initialized");
        // This refusal also reaches the scripts' failure function; a purchase in progress or an
        // unknown id ends with a log line only.
        IAPHelper::PurchaseFailed(
            base::DumpJson(base::Json{{"reason", "PurchasingNotInitialized"}}), std::string());
        return;
    }
    if (!m_StoreController->WithId(productID)) {
        engine::Log::Error("No product has id " + productID);
        return;
    }
    m_PurchaseInProgress = true;
    m_developerPayload = developerPayload;
    m_StoreController->InitiatePurchase(productID, developerPayload);
}

void IAPManagerHuawei::ConfirmPurcahse(const std::string& productID) {
    if (m_StoreController) m_StoreController->ConfirmPendingPurchase(productID);
}

std::optional<IAPManagerHuawei::Product> IAPManagerHuawei::GetProductItem(
    const std::string& productID) const {
    // An empty result can mean two things, an unknown id or a service that is not initialised yet;
    // IsInitialized tells them apart.
    return m_StoreController ? m_StoreController->WithId(productID) : std::nullopt;
}

void IAPManagerHuawei::OnInitialized() {
    m_StoreController = IAPManager::Service();
    if (!m_StoreController) return;
    IAPManager::LogAvailableProducts(*m_StoreController);
    m_StoreController->SetDeferredListener(
        [](const Product& p) { engine::Log::Info("Purchase deferred: " + p.id); });
    // Comes after m_StoreController is set, because ProcessPurchase needs it to read the raw text
    // and signature of a purchase that comes back.
    if (phoneMakerStore_) m_StoreController->QueryOwnedConsumables();
}

void IAPManagerHuawei::OnInitializeFailed(const std::string& reason) {
    IAPManager::LogInitializeFailed(reason);
}

void IAPManagerHuawei::ProcessPurchase(const Product& product) {
    engine::Log::Warning("Purchase OK: " + product.id);
    engine::Log::Warning("Receipt: " + LogPrivacy::Secret(product.receipt));
    engine::Log::Warning("TransactionID: " + product.transactionID);
    m_LastTransactionID = product.transactionID;
    m_PurchaseInProgress = false;
    // The id is recorded before the platform and controller tests below, so a transaction that
    // stops at either one is not passed on when it is delivered again.
    if (!delivered_.insert(product.transactionID).second) return;
    if (AndroidHost::CurrentPlatform() != engine::Platform::Android || !m_StoreController) return;
    const std::string raw = m_StoreController->RawPurchaseJson(product.id);
    engine::Log::Info("rawJSON: " + LogPrivacy::Secret(raw));
    // Starts as an empty object, so the scripts get valid JSON even without a signature: signature
    // "S1" gives an object with that one member, an empty one gives an object with none.
    base::Json receipt = base::Json::object();
    if (std::string sig = m_StoreController->Signature(product.id); !sig.empty())
        receipt["signature"] = sig;
    const std::string text = base::DumpJson(receipt);
    engine::Log::Info("Purchase Success Receipt: " + LogPrivacy::Masked(text));
    IAPHelper::VerifyPurchaseAndroid(text, raw);
}

void IAPManagerHuawei::OnPurchaseFailed(const Product& product, const std::string& reason,
                                        std::int64_t, const std::string&) {
    engine::Log::Info("Purchase failed: " + product.id);
    engine::Log::Info(reason);
    engine::Log::Info("[quix] OnPurchaseFailed receipt: " + LogPrivacy::Secret(product.receipt));
    m_PurchaseInProgress = false;
    base::Json message{{"reason", reason}};
    // Stays empty for ordinary failures, so the scripts can tell "no raw data" from raw data that
    // is an empty string.
    std::optional<std::string> raw;
    // A duplicate means the store already holds this purchase, so its raw text and signature go
    // along and let the scripts process it.
    if (reason == "DuplicateTransaction" && m_StoreController) {
        raw = m_StoreController->RawPurchaseJson(product.id);
        engine::Log::Info("rawJSON: " + LogPrivacy::Secret(*raw));
        if (std::string sig = m_StoreController->Signature(product.id); !sig.empty())
            message["signature"] = sig;
    }
    const std::string text = base::DumpJson(message);
    engine::Log::Info("Purchase Failed Message: " + LogPrivacy::Masked(text));
    IAPHelper::PurchaseFailed(text, raw);
}

}  // namespace shell
