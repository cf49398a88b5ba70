#pragma once
// The host's store billing (com.game.billing.PurchaseHelper) on the stand-in phone: billing
// set-up, product details, purchases and their confirmation (consumption). Results are host
// messages to the scene object "Singleton-IAPManagerAndroid", sent from the device's "host"
// thread: OnPuchaseInit after the set-up, followed by one OnPurchaseCallback per purchase not
// yet confirmed (the store re-reports those after every set-up, also those of earlier runs,
// kept in a ledger in the application home); OnLoadProductList with the product details; and
// OnPurchaseCallback with each purchase's JSON. The profile's "billing" key scripts "setup",
// "products", "purchase" and "confirm", the store's "catalog" and "pendingAtStart" (purchases
// made while the program was not running, added to the ledger once).

#include <cstdint>
#include <mutex>
#include <string>

#include "base/json.h"
#include "device/purchase_ledger.h"
#include "device/service_answer.h"

namespace device {

class Device;

class StoreBillingHost {
  public:
    static constexpr const char* kReceiver = "Singleton-IAPManagerAndroid";

    explicit StoreBillingHost(Device& device);

    void InitPurchase();
    void GetPurchaseItemDetails(const std::string& productListJson);
    void PurchaseItem(const std::string& productId, const std::string& developerPayload,
                      const std::string& account);
    void ConfirmPurchaseOnline(const std::string& productId, const std::string& purchaseToken);

    PurchaseLedger& Ledger() { return ledger_; }
    // The JSON text the host reports a purchase with.
    std::string PurchaseJson(const LedgerPurchase& purchase) const;

  private:
    // The catalog entry of a product (with its defaults), or null when the store has none.
    base::Json Details(const std::string& productId) const;
    void Send(const std::string& method, const std::string& text);

    Device& device_;
    AnswerScript setup_;
    AnswerScript products_;
    AnswerScript purchase_;
    AnswerScript confirm_;
    base::Json catalog_;  // null: every product is offered at the default price
    PurchaseLedger ledger_;
    std::mutex mutex_;
    std::int64_t nextOrder_ = 1;
};

}  // namespace device
