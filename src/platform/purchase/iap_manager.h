#pragma once
// Purchases through the store purchasing service (store-neutral, with the App Store's
// receipts): nothing in the shell creates one; the scripts make it (IAPManager.new()) and
// initialise it with their product ids. One purchase at a time; a completed purchase stays
// pending with the service until ConfirmPurcahse. On iOS each completed purchase goes to
// IAPHelper.VerifyPurchaseIOS; a failed one to IAPHelper.PurchaseFailed. A purchase whose
// answer never comes keeps m_PurchaseInProgress set: the scripts may clear it (it is theirs
// to read and write) and buy again.

#include <cstdint>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "device/store_purchasing_service.h"

namespace shell {

class IAPManager : public device::StorePurchasingService::Listener,
                   public std::enable_shared_from_this<IAPManager> {
  public:
    using Product = device::StorePurchasingService::Product;

    // The service, or nullptr on a device without one.
    static device::StorePurchasingService* Service();
    // The initialisation's product lines, shared with the phone maker's store manager.
    static void LogAvailableProducts(device::StorePurchasingService& controller);
    static void LogInitializeFailed(const std::string& reason);
    // True on iOS and the other Apple and Windows store platforms.
    static bool NeedRestoreButton();

    void Init(const std::vector<std::string>& productIdList);
    void Purchase(const std::string& productID, const std::string& developerPayload);
    void ConfirmPurcahse(const std::string& productID);
    // The store-specific restore; logs "Transactions restored." when done.
    void RestorePurchases();

    void OnInitialized() override;
    void OnInitializeFailed(const std::string& reason) override;
    void ProcessPurchase(const Product& product) override;
    void OnPurchaseFailed(const Product& product, const std::string& reason, std::int64_t storeCode,
                          const std::string& message) override;

    device::StorePurchasingService* m_StoreController = nullptr;
    // The App Store and transaction-history extensions of the controller.
    device::StorePurchasingService* m_AppleExtensions = nullptr;
    device::StorePurchasingService* m_TransactionHistoryExtensions = nullptr;
    bool m_IsGooglePlayStoreSelected = false;
    std::string m_LastTransactionID;
    bool m_PurchaseInProgress = false;

  private:
    std::set<std::string> delivered_;  // transaction ids handed over in this run
};

}  // namespace shell
