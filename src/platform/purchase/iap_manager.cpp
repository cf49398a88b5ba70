/*
 * Drives purchases through the device's store purchasing service and logs each stage. Init
 * registers this object as the service's listener; OnInitialized then fills the controller pointer
 * that the purchase, confirm and restore calls test before doing anything. Purchase sets the
 * in-progress flag and either outcome callback clears it, so a second purchase is refused while
 * one is unanswered. ProcessPurchase acts on a transaction id once per object and, on iOS, sends
 * it with the app receipt to verification.
 */
#include "platform/purchase/iap_manager.h"

#include "base/number_format.h"
#include "engine/log.h"
#include "platform/android_host.h"
#include "platform/log_privacy.h"
#include "platform/purchase/iap_helper.h"

namespace shell {

// The pointer is borrowed from the device object, so callers must not delete it, and they test it
// for null because there may be no device.
device::StorePurchasingService* IAPManager::Service() {
    device::Device* d = AndroidHost::Phone();
    return d ? &d->StorePurchasing() : nullptr;
}

void IAPManager::LogAvailableProducts(device::StorePurchasingService& controller) {
    engine::Log::Info("Available items:");
    const auto products = controller.Products();
    for (const Product& p : products) {
        if (!p.availableToPurchase) continue;
        engine::Log::Info(p.localizedTitle + " - " + p.localizedDescription + " - " +
                          p.isoCurrencyCode + " - " +
                          base::FormatValue(base::FormatArg(p.localizedPrice), "") + " - " +
                          p.localizedPriceString + " - " + p.transactionID + " - " +
                          LogPrivacy::Secret(p.receipt) + " - " + p.storeSpecificId);
    }
    // Unlike the pass above, this one does not filter, so a product that cannot be bought still
    // shows up here with its enabled state.
    for (const Product& p : products) {
        engine::Log::Info("id: " + p.id + "\nstore-specific id: " + p.storeSpecificId + "\ntype: " +
                          p.type + "\nenabled: " + (p.enabled ? "enabled" : "disabled") + "\n");
    }
}

void IAPManager::LogInitializeFailed(const std::string& reason) {
    engine::Log::Info("Billing failed to initialize!");
    // A reason outside these three leaves only the general line above in the log.
    if (reason == "PurchasingUnavailable")
        engine::Log::Info("Billing disabled!");
    else if (reason == "NoProductsAvailable")
        engine::Log::Info("No products available for purchase!");
    else if (reason == "AppNotKnown")
        engine::Log::Error("Is your App correctly uploaded on the relevant publisher console?");
}

bool IAPManager::NeedRestoreButton() {
    return AndroidHost::CurrentPlatform() == engine::Platform::IOS;
}

void IAPManager::Init(const std::vector<std::string>& productIdList) {
    device::StorePurchasingService* service = Service();
    if (!service) {
        OnInitializeFailed("PurchasingUnavailable");
        return;
    }
    // The store name is asked for only on Android; elsewhere the flag becomes false.
    m_IsGooglePlayStoreSelected = AndroidHost::IsAndroid() && service->StoreName() == "GooglePlay";
    // weak_from_this gives an empty pointer unless a shared_ptr already owns this object, so
    // create managers with make_shared. The weak reference does not keep a manager alive once its
    // owners let go.
    service->Initialize(weak_from_this(), device::StorePurchasingService::Module::Standard,
                        productIdList);
}

void IAPManager::OnInitialized() {
    // All three pointers refer to the same service object. If it is null they all stay null, and
    // the scripts keep reading IsInitialized as false.
    m_StoreController = Service();
    m_AppleExtensions = m_StoreController;
    m_TransactionHistoryExtensions = m_StoreController;
    if (!m_StoreController) return;
    m_StoreController->SetDeferredListener(
        [](const Product& p) { engine::Log::Info("Purchase deferred: " + p.id); });
    LogAvailableProducts(*m_StoreController);
}

void IAPManager::OnInitializeFailed(const std::string& reason) {
    LogInitializeFailed(reason);
}

void IAPManager::Purchase(const std::string& productID, const std::string& developerPayload) {
    if (m_PurchaseInProgress) {
        engine::Log::Info("Please wait, purchase in progress");
        return;
    }
    if (!m_StoreController) {
        engine::Log::Error("Purchasing is not initialized");
        return;
    }
    // Checked before the flag is set, so an unknown id does not block the next purchase.
    if (!m_StoreController->WithId(productID)) {
        engine::Log::Error("No product has id " + productID);
        return;
    }
    // Set before the call: if the service answers from inside InitiatePurchase, the callback's
    // reset must come last, or the flag would stay set.
    m_PurchaseInProgress = true;
    m_StoreController->InitiatePurchase(productID, developerPayload);
}

void IAPManager::ConfirmPurcahse(const std::string& productID) {
    if (m_StoreController) m_StoreController->ConfirmPendingPurchase(productID);
}

void IAPManager::RestorePurchases() {
    if (!m_StoreController) return;
    m_StoreController->RestoreTransactions(
        [](bool) { engine::Log::Info("Transactions restored."); });
}

void IAPManager::ProcessPurchase(const Product& product) {
    engine::Log::Warning("Purchase OK: " + product.id);
    engine::Log::Warning("Receipt: " + LogPrivacy::Secret(product.receipt));
    engine::Log::Warning("TransactionID: " + product.transactionID);
    m_LastTransactionID = product.transactionID;
    // Cleared ahead of the duplicate test below, so a transaction delivered a second time also
    // lets the next purchase start.
    m_PurchaseInProgress = false;
    // A purchase the service hands over again in this run has reached the scripts already.
    if (!delivered_.insert(product.transactionID).second) return;
    if (AndroidHost::CurrentPlatform() == engine::Platform::IOS && m_AppleExtensions)
        IAPHelper::VerifyPurchaseIOS(product.id, product.transactionID,
                                     m_AppleExtensions->AppReceipt(product.id));
}

void IAPManager::OnPurchaseFailed(const Product& product, const std::string& reason,
                                  std::int64_t storeCode, const std::string& message) {
    engine::Log::Info("Purchase failed: " + product.id);
    engine::Log::Info(reason);
    engine::Log::Info("Store specific error code: " + std::to_string(storeCode));
    if (!message.empty()) engine::Log::Info("Purchase failure description message: " + message);
    // Cleared before the scripts are told, so a failure handler that buys again at once is not
    // refused.
    m_PurchaseInProgress = false;
    IAPHelper::PurchaseFailed(message, std::string());
}

}  // namespace shell
