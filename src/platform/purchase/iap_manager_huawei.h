#pragma once
// Purchases through the store purchasing service with the phone maker's purchasing module
// (when IAPHelper.appStore is 3; the standard module otherwise): the same flow as IAPManager,
// reporting to the scripts through IAPHelper's finished function (the receipt with the
// store's signature and the raw purchase JSON) and failed function (the failure reason, with
// the signature and raw data for a duplicate transaction). After initialisation it asks the
// store for the consumables the player owns, so unconfirmed purchases come back. Nothing in
// the shell creates one; the scripts do (IAPManagerHuawei.new()).

#include <cstdint>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "device/store_purchasing_service.h"

namespace shell {

class IAPManagerHuawei : public device::StorePurchasingService::Listener,
                         public std::enable_shared_from_this<IAPManagerHuawei> {
  public:
    using Product = device::StorePurchasingService::Product;

    void Init(const std::vector<std::string>& productIdList);
    void Purchase(const std::string& productID, const std::string& developerPayload);
    void ConfirmPurcahse(const std::string& productID);
    std::optional<Product> GetProductItem(const std::string& productID) const;

    void OnInitialized() override;
    void OnInitializeFailed(const std::string& reason) override;
    void ProcessPurchase(const Product& product) override;
    void OnPurchaseFailed(const Product& product, const std::string& reason, std::int64_t storeCode,
                          const std::string& message) override;

    device::StorePurchasingService* m_StoreController = nullptr;
    bool m_PurchaseInProgress = false;
    std::string m_LastTransactionID;
    std::string m_developerPayload;
    bool m_IsGooglePlayStoreSelected = false;

  private:
    bool phoneMakerStore_ = false;
    std::set<std::string> delivered_;  // transaction ids handed over in this run
};

}  // namespace shell
