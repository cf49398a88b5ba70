#pragma once
// The store purchasing service of the stand-in phone (store-neutral in-app purchases of
// consumable products): initialisation with a purchasing module and product ids, the product
// list with localized prices, purchases that stay pending until the app confirms them, the
// store receipt and, for the phone maker's store, the raw purchase data and signature and the
// query for owned consumables. Purchases not yet confirmed are kept in a ledger across runs
// and handed to the app again after the next initialisation (with the phone maker's module:
// when the app queries its owned consumables), as the store does.
//
// The profile's "purchasing" key scripts it: "init" (a failure's "reason" is
// "PurchasingUnavailable", "NoProductsAvailable" or "AppNotKnown"), "purchase" (success, with
// "deferred": true for a purchase waiting for approval; cancel; a failure with its "reason",
// code and message), "restore", the "products" the store offers and "pendingAtStart" (purchases
// made while the program was not running). Answers come on the main thread.

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "base/json.h"
#include "device/purchase_ledger.h"
#include "device/service_answer.h"

namespace device {

class Device;

class StorePurchasingService {
  public:
    struct Product {
        std::string id;
        std::string storeSpecificId;
        std::string type = "Consumable";
        bool enabled = true;
        bool availableToPurchase = true;
        std::string localizedTitle;
        std::string localizedDescription;
        std::string isoCurrencyCode = "USD";
        double localizedPrice = 0.99;
        std::string localizedPriceString = "$0.99";
        std::string transactionID;
        std::string receipt;
        bool hasReceipt = false;
    };
    // The app's side; the service keeps it weakly.
    class Listener {
      public:
        virtual ~Listener() = default;
        virtual void OnInitialized() = 0;
        virtual void OnInitializeFailed(const std::string& reason) = 0;
        virtual void ProcessPurchase(const Product& product) = 0;
        virtual void OnPurchaseFailed(const Product& product, const std::string& reason,
                                      std::int64_t storeCode, const std::string& message) = 0;
    };
    enum class Module { Standard, PhoneMakerStore };

    static constexpr const char* kClass = "StorePurchasing";

    explicit StorePurchasingService(Device& device);

    void Initialize(std::weak_ptr<Listener> listener, Module module,
                    const std::vector<std::string>& consumableIds);
    bool IsInitialized() const;
    // The store's name ("GooglePlay", "AppleAppStore", "AppGallery").
    std::string StoreName() const;
    std::vector<Product> Products() const;
    std::optional<Product> WithId(const std::string& productId) const;

    void InitiatePurchase(const std::string& productId, const std::string& developerPayload);
    void ConfirmPendingPurchase(const std::string& productId);
    void RestoreTransactions(std::function<void(bool ok)> done);
    void SetDeferredListener(std::function<void(const Product& product)> listener);

    // The App Store receipt of the product's last purchase: the receipt data, the marker
    // "[developerPayload]" and the purchase's payload; empty without a purchase.
    std::string AppReceipt(const std::string& productId) const;
    // The last store-specific error code of a failed purchase.
    std::int64_t LastStoreSpecificPurchaseErrorCode() const;
    // The phone maker's store: the raw purchase data of the product's pending purchase and
    // the store's signature of it (empty when there is none).
    std::string RawPurchaseJson(const std::string& productId) const;
    std::string Signature(const std::string& productId) const;
    // The phone maker's store: hands the unconfirmed purchases to the listener again.
    void QueryOwnedConsumables();

    PurchaseLedger& Ledger() { return ledger_; }

  private:
    Product Listed(const std::string& productId) const;
    Product WithPurchase(Product p, const LedgerPurchase& purchase) const;
    void DeliverPending();

    Device& device_;
    AnswerScript init_;
    AnswerScript purchase_;
    AnswerScript restore_;
    base::Json offered_;  // the profile's "products", or null: every configured id
    std::string storeSetting_;
    PurchaseLedger ledger_;

    mutable std::mutex mutex_;
    std::weak_ptr<Listener> listener_;
    Module module_ = Module::Standard;
    bool initialized_ = false;
    bool purchasing_ = false;
    std::vector<Product> products_;
    std::function<void(const Product&)> deferred_;
    std::int64_t lastErrorCode_ = 0;
    std::int64_t nextOrder_ = 1;
};

}  // namespace device
