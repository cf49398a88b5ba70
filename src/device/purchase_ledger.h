#pragma once
// What a store remembers of the app's purchases between runs: those it made and the app has
// not confirmed yet (re-reported at every start until the app confirms them, the way a store
// re-delivers unconfirmed purchases), and the order ids it has ever made, so a purchase the
// profile says was made while the program was not running is added once only. Kept in one
// JSON file replaced atomically after every change, so a kill at any moment leaves either the
// old or the new ledger. Thread-safe.

#include <cstdint>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/json.h"

namespace device {

struct LedgerPurchase {
    std::string orderId;
    std::string productId;
    std::string purchaseToken;
    std::string developerPayload;
    std::string account;
    std::int64_t purchaseTime = 0;  // milliseconds since the epoch

    base::Json ToJson() const;
    static std::optional<LedgerPurchase> FromJson(const base::Json& json);
};

class PurchaseLedger {
  public:
    // Loads `file` when it exists; a file that cannot be read is set aside as "<file>.bad"
    // (with a warning in the log) and the ledger starts empty.
    explicit PurchaseLedger(std::filesystem::path file);

    // Records a purchase the store made; false (and nothing changes) when its order id is
    // known already, confirmed or not.
    bool Add(const LedgerPurchase& purchase);
    // Marks the pending purchase with this token confirmed; false when none has it.
    bool ConfirmToken(std::string_view purchaseToken);
    // Marks the oldest pending purchase of this product confirmed; false when there is none.
    bool ConfirmProduct(std::string_view productId);
    bool Known(std::string_view orderId) const;
    std::vector<LedgerPurchase> Pending() const;
    std::optional<LedgerPurchase> PendingWithToken(std::string_view purchaseToken) const;

    const std::filesystem::path& File() const { return file_; }
    // The last save's failure, empty when it worked.
    std::string LastError() const;

  private:
    void SaveLocked();

    std::filesystem::path file_;
    mutable std::mutex mutex_;
    std::vector<LedgerPurchase> pending_;
    std::vector<std::string> confirmed_;  // order ids
    std::string lastError_;
};

}  // namespace device
