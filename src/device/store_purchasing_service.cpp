/*
 * Runs the app's in-app purchases from scripted answers. Each request takes its next answer when
 * it is called, then a delivered callback records the outcome and tells the listener, so results
 * arrive after the request has returned. A successful purchase is entered in the ledger before the
 * listener hears of it and stays there until ConfirmPendingPurchase; the receipt, raw data and
 * signature queries read those same pending entries. Initialize must succeed before a purchase
 * can, since it fills the product list that InitiatePurchase searches. One mutex guards the
 * mutable state and is released before app code is called, so a listener may call back into the
 * service.
 */
#include "device/store_purchasing_service.h"

#include <chrono>

#include "device/device.h"

namespace device {
namespace {

// Wall-clock milliseconds since the Unix epoch: the value is stored in the ledger and must stay
// meaningful in a later run, which a steady clock would not give.
std::int64_t NowMillis() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

}  // namespace

StorePurchasingService::StorePurchasingService(Device& device)
    : device_(device),
      init_(device.Profile().Service("purchasing").Script("init")),
      purchase_(device.Profile().Service("purchasing").Script("purchase")),
      restore_(device.Profile().Service("purchasing").Script("restore")),
      storeSetting_(device.Profile().Service("purchasing").String("store", "")),
      ledger_(device.ServiceDataDir() / "purchasing-ledger.json") {
    const ServiceSection& s = device.Profile().Service("purchasing");
    if (const base::Json* p = s.Setting("products")) offered_ = *p;
    // The counter advances for every entry, also for those with their own orderId, so a generated
    // id carries the entry's position: a second entry for "gems" without an id becomes
    // "pending-gems-2". Such an id is the same in each run while the list is unchanged, so the
    // ledger can recognise it.
    if (const base::Json* pending = s.Setting("pendingAtStart")) {
        int n = 0;
        for (const auto& e : *pending) {
            LedgerPurchase p;
            p.productId = e["productId"].get<std::string>();
            p.orderId = base::JsonString(e, "orderId",
                                         "pending-" + p.productId + "-" + std::to_string(++n));
            p.purchaseToken = base::JsonString(e, "purchaseToken", "token-" + p.orderId);
            p.developerPayload = base::JsonString(e, "developerPayload", "");
            p.purchaseTime = NowMillis();
            ledger_.Add(p);
        }
    }
}

// The profile's setting wins over the module, and the module over the platform: with no setting
// and the standard module, iOS gives "AppleAppStore". Takes the mutex, which is not recursive, so
// neither this nor WithPurchase may be called with it held.
std::string StorePurchasingService::StoreName() const {
    std::lock_guard lock(mutex_);
    if (!storeSetting_.empty()) return storeSetting_;
    if (module_ == Module::PhoneMakerStore) return "AppGallery";
    return device_.GetPlatform() == engine::Platform::IOS ? "AppleAppStore" : "GooglePlay";
}

// Builds a product from the profile alone, without looking at the configured ids. An id the
// profile does not list still gives a usable product, with the id as its texts and the default
// price. Reads offered_ without the lock because only the constructor writes it.
StorePurchasingService::Product StorePurchasingService::Listed(const std::string& id) const {
    Product p;
    p.id = id;
    p.storeSpecificId = id;
    p.localizedTitle = id;
    p.localizedDescription = id;
    if (offered_.is_array()) {
        for (const auto& e : offered_) {
            if (e["id"].get<std::string>() != id) continue;
            p.storeSpecificId = base::JsonString(e, "storeId", id);
            p.localizedTitle = base::JsonString(e, "title", id);
            p.localizedDescription = base::JsonString(e, "description", id);
            p.isoCurrencyCode = base::JsonString(e, "currency", "USD");
            if (auto price = e.find("price"); price != e.end() && price->is_number())
                p.localizedPrice = price->get<double>();
            // The price text is read on its own and not formatted from the number, so an entry
            // with its own price needs both.
            p.localizedPriceString = base::JsonString(e, "priceString", p.localizedPriceString);
            if (auto a = e.find("available"); a != e.end() && a->is_boolean())
                p.availableToPurchase = a->get<bool>();
        }
    }
    return p;
}

// Works on its own copy, so the entries in products_ never carry a transaction or receipt. The
// receipt is itself JSON text, and its payload starts the same way as the text AppReceipt returns.
StorePurchasingService::Product StorePurchasingService::WithPurchase(
    Product p, const LedgerPurchase& purchase) const {
    p.transactionID = purchase.orderId;
    p.hasReceipt = true;
    p.receipt = base::DumpJson(base::Json{{"Store", StoreName()},
                                          {"TransactionID", purchase.orderId},
                                          {"Payload", "MIIstandinreceipt." + purchase.orderId}});
    return p;
}

void StorePurchasingService::Initialize(std::weak_ptr<Listener> listener, Module module,
                                        const std::vector<std::string>& consumableIds) {
    device_.Record(
        "sdk", kClass, "Initialize",
        base::Json::array({module == Module::PhoneMakerStore ? "phoneMakerStore" : "standard",
                           base::Json(consumableIds)}));
    {
        // Stored before the answer is delivered, since the callback reads both again from the
        // members.
        std::lock_guard lock(mutex_);
        listener_ = listener;
        module_ = module;
    }
    const ServiceAnswer a = init_.Next();
    device_.Deliver(
        a, AnswerThread::Main,
        [this, a, consumableIds] {
            device_.Record("answer", kClass, "Initialize", base::Json::array(), a.ToJson());
            std::shared_ptr<Listener> l;
            {
                // The listener is looked up at answer time: one destroyed since the request gives
                // null and is skipped, while the local shared pointer keeps a living one alive
                // through the calls below.
                std::lock_guard lock(mutex_);
                l = listener_.lock();
            }
            // A failure leaves the product list and the initialized flag as they were.
            if (!a.Is(Outcome::Success)) {
                if (l) l->OnInitializeFailed(a.Value("reason", "PurchasingUnavailable"));
                return;
            }
            std::vector<Product> products;
            for (const auto& id : consumableIds) {
                // Without a product list in the profile every configured id is offered. With one,
                // an id must appear in it: configured "a" and "b" against a list of "a" and "c"
                // leave only "a".
                bool offered = !offered_.is_array();
                if (offered_.is_array())
                    for (const auto& e : offered_) offered = offered || e["id"] == id;
                if (offered) products.push_back(Listed(id));
            }
            Module module;
            {
                // The list and the flag are set before OnInitialized, so the listener can already
                // query products or start a purchase from that call.
                std::lock_guard lock(mutex_);
                products_ = products;
                initialized_ = true;
                module = module_;
            }
            if (l) l->OnInitialized();
            // The standard module hands over what is still unconfirmed right away.
            if (module == Module::Standard) DeliverPending();
        },
        kClass, "Initialize");
}

// Hands over each unconfirmed purchase without removing it, so the same one comes again on the
// next call until it is confirmed. The product is rebuilt from the profile, so a purchase left
// from an earlier run arrives even if its id is not configured now.
void StorePurchasingService::DeliverPending() {
    std::shared_ptr<Listener> l;
    {
        std::lock_guard lock(mutex_);
        l = listener_.lock();
    }
    for (const auto& purchase : ledger_.Pending()) {
        device_.Record("answer", kClass, "ProcessPurchase",
                       base::Json::array({purchase.productId, purchase.orderId}));
        if (l) l->ProcessPurchase(WithPurchase(Listed(purchase.productId), purchase));
    }
}

bool StorePurchasingService::IsInitialized() const {
    std::lock_guard lock(mutex_);
    return initialized_;
}

std::vector<StorePurchasingService::Product> StorePurchasingService::Products() const {
    std::lock_guard lock(mutex_);
    return products_;
}

std::optional<StorePurchasingService::Product> StorePurchasingService::WithId(
    const std::string& productId) const {
    std::lock_guard lock(mutex_);
    for (const auto& p : products_)
        if (p.id == productId) return p;
    return std::nullopt;
}

// Whether another purchase is running and which product is meant are settled here, at request
// time, and carried into the callback. Even a request that will be refused uses up one scripted
// answer.
void StorePurchasingService::InitiatePurchase(const std::string& productId,
                                              const std::string& developerPayload) {
    device_.Record("sdk", kClass, "InitiatePurchase",
                   base::Json::array({productId, developerPayload}));
    const ServiceAnswer a = purchase_.Next();
    bool busy;
    std::optional<Product> product;
    {
        std::lock_guard lock(mutex_);
        busy = purchasing_;
        for (const auto& p : products_)
            if (p.id == productId) product = p;
        // A request the store never answers is one it dropped: it blocks no later purchase.
        if (!busy && product && !a.Is(Outcome::None)) purchasing_ = true;
    }
    device_.Deliver(
        a, AnswerThread::Main,
        [this, a, busy, product, productId, developerPayload] {
            device_.Record("answer", kClass, "InitiatePurchase", base::Json::array({productId}),
                           a.ToJson());
            std::shared_ptr<Listener> l;
            std::function<void(const Product&)> deferred;
            {
                // The flag is cleared before the listener is called, so the app can start its next
                // purchase from inside ProcessPurchase or OnPurchaseFailed. A request refused as
                // busy leaves the flag alone, because it belongs to the purchase still running.
                std::lock_guard lock(mutex_);
                l = listener_.lock();
                deferred = deferred_;
                if (!busy) purchasing_ = false;
            }
            // A failure must name a product too, so an unknown id gets one made up from the
            // defaults.
            Product p = product ? *product : Listed(productId);
            auto fail = [&](const std::string& reason, std::int64_t code,
                            const std::string& message) {
                {
                    // Stored first, so LastStoreSpecificPurchaseErrorCode already returns this
                    // code inside OnPurchaseFailed. A later success does not reset it.
                    std::lock_guard lock(mutex_);
                    lastErrorCode_ = code;
                }
                if (l) l->OnPurchaseFailed(p, reason, code, message);
            };
            // These two refusals come before the scripted outcome, which is then ignored.
            if (busy) return fail("ExistingPurchasePending", 7, "a purchase is in progress");
            if (!product) return fail("ProductUnavailable", 4, "the store offers no " + productId);
            // A cancel without a code reports 1, whereas a failure passes its code on even when it
            // is 0.
            if (a.Is(Outcome::Cancel))
                return fail("UserCancelled", a.code ? a.code : 1,
                            a.message.empty() ? "the player cancelled" : a.message);
            if (a.Is(Outcome::Failure))
                return fail(a.Value("reason", "Unknown"), a.code,
                            a.message.empty() ? "the purchase failed" : a.message);
            // A deferred purchase gets no ledger entry and no listener call; only the deferred
            // callback learns of it, and there is nothing to confirm.
            if (a.Flag("deferred", false)) {
                if (deferred) deferred(p);
                return;
            }
            LedgerPurchase purchase;
            purchase.productId = productId;
            std::int64_t n;
            {
                std::lock_guard lock(mutex_);
                n = nextOrder_++;
            }
            // The counter separates purchases made within one millisecond, and the time separates
            // runs, as the counter restarts at 1: two at 5000 become "T5000-1" and "T5000-2".
            purchase.orderId = a.Value("transactionId",
                                       "T" + std::to_string(NowMillis()) + "-" + std::to_string(n));
            purchase.purchaseToken = "token-" + purchase.orderId;
            purchase.developerPayload = developerPayload;
            purchase.purchaseTime = NowMillis();
            // Added before ProcessPurchase, so the listener can confirm from inside that call. A
            // scripted transactionId that the ledger already knows is refused here and not handed
            // over.
            if (!ledger_.Add(purchase))
                return fail("DuplicateTransaction", 0, "the transaction is known already");
            if (l) l->ProcessPurchase(WithPurchase(p, purchase));
        },
        kClass, "InitiatePurchase");
}

// Takes effect at once, with no scripted answer. Confirming a product with nothing pending is only
// recorded as a failed call.
void StorePurchasingService::ConfirmPendingPurchase(const std::string& productId) {
    const bool found = ledger_.ConfirmProduct(productId);
    device_.Record("sdk", kClass, "ConfirmPendingPurchase", base::Json::array({productId}), found,
                   found ? "" : "no pending purchase of that product");
}

// Reports just success or failure; no purchase is handed to the listener. An empty callback is
// allowed.
void StorePurchasingService::RestoreTransactions(std::function<void(bool ok)> done) {
    device_.Record("sdk", kClass, "RestoreTransactions");
    const ServiceAnswer a = restore_.Next();
    device_.Deliver(
        a, AnswerThread::Main,
        [this, a, done = std::move(done)] {
            device_.Record("answer", kClass, "RestoreTransactions", base::Json::array(),
                           a.ToJson());
            if (done) done(a.Is(Outcome::Success));
        },
        kClass, "RestoreTransactions");
}

// Replaces the earlier callback. It is read when the answer arrives, so a change also applies to a
// purchase already requested.
void StorePurchasingService::SetDeferredListener(std::function<void(const Product&)> listener) {
    std::lock_guard lock(mutex_);
    deferred_ = std::move(listener);
}

// Finds unconfirmed purchases only, so the app must read this before confirming. Order "T5-1" with
// payload "x" gives "MIIstandinreceipt.T5-1[developerPayload]x".
std::string StorePurchasingService::AppReceipt(const std::string& productId) const {
    for (const auto& p : ledger_.Pending())
        if (p.productId == productId)
            return "MIIstandinreceipt." + p.orderId + "[developerPayload]" + p.developerPayload;
    return {};
}

std::int64_t StorePurchasingService::LastStoreSpecificPurchaseErrorCode() const {
    std::lock_guard lock(mutex_);
    return lastErrorCode_;
}

std::string StorePurchasingService::RawPurchaseJson(const std::string& productId) const {
    for (const auto& p : ledger_.Pending()) {
        if (p.productId != productId) continue;
        const base::Json data{{"orderId", p.orderId},
                              {"productId", p.productId},
                              {"purchaseToken", p.purchaseToken},
                              {"developerPayload", p.developerPayload},
                              {"purchaseState", 0},
                              {"purchaseTime", p.purchaseTime}};
        // The purchase data goes in as a string, not as a nested object, so a reader parses twice.
        // The signature matches what Signature returns for the same purchase.
        return base::DumpJson(base::Json{{"inAppPurchaseData", base::DumpJson(data)},
                                         {"inAppDataSignature", "sig." + p.orderId}});
    }
    return {};
}

std::string StorePurchasingService::Signature(const std::string& productId) const {
    for (const auto& p : ledger_.Pending())
        if (p.productId == productId) return "sig." + p.orderId;
    return {};
}

void StorePurchasingService::QueryOwnedConsumables() {
    device_.Record("sdk", kClass, "QueryOwnedConsumables");
    // Waits one frame, so the listener is called after this method has returned.
    device_.RunAfterFrames(1, [this] { DeliverPending(); });
}

}  // namespace device
