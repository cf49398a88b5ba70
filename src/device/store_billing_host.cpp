#include "device/store_billing_host.h"

#include <chrono>

#include "device/android_host_classes.h"
#include "device/device.h"

namespace device {
namespace {

std::int64_t NowMillis() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

base::Json Status(bool ok, std::int64_t responseCode, const std::string& message) {
    return base::Json{{"isSuccess", ok}, {"responseCode", responseCode}, {"debugMessage", message}};
}

}  // namespace

StoreBillingHost::StoreBillingHost(Device& device)
    : device_(device),
      setup_(device.Profile().Service("billing").Script("setup")),
      products_(device.Profile().Service("billing").Script("products")),
      purchase_(device.Profile().Service("billing").Script("purchase")),
      confirm_(device.Profile().Service("billing").Script("confirm")),
      ledger_(device.ServiceDataDir() / "billing-ledger.json") {
    const ServiceSection& s = device.Profile().Service("billing");
    if (const base::Json* c = s.Setting("catalog")) catalog_ = *c;
    if (const base::Json* pending = s.Setting("pendingAtStart")) {
        int n = 0;
        for (const auto& e : *pending) {
            LedgerPurchase p;
            p.productId = e["productId"].get<std::string>();
            ++n;
            p.orderId = base::JsonString(e, "orderId",
                                         "GPA.pending-" + p.productId + "-" + std::to_string(n));
            p.purchaseToken = base::JsonString(e, "purchaseToken", "gp.pending." + p.orderId);
            p.developerPayload = base::JsonString(e, "developerPayload", "");
            p.account = base::JsonString(e, "account", "");
            p.purchaseTime = NowMillis();
            // Once: a later run with the same profile finds the order known.
            ledger_.Add(p);
        }
    }
}

base::Json StoreBillingHost::Details(const std::string& productId) const {
    base::Json d{{"productId", productId},      {"type", "inapp"},  {"title", productId},
                 {"description", productId},    {"price", "$0.99"}, {"price_amount_micros", 990000},
                 {"price_currency_code", "USD"}};
    if (!catalog_.is_array()) return d;
    for (const auto& e : catalog_) {
        if (e["productId"].get<std::string>() != productId) continue;
        for (const auto& [k, v] : e.items()) d[k] = v;
        return d;
    }
    return nullptr;
}

std::string StoreBillingHost::PurchaseJson(const LedgerPurchase& p) const {
    return base::DumpJson(base::Json{{"isSuccess", true},
                                     {"responseCode", 0},
                                     {"orderId", p.orderId},
                                     {"packageName", device_.PackageName()},
                                     {"productId", p.productId},
                                     {"purchaseTime", p.purchaseTime},
                                     {"purchaseState", 0},
                                     {"purchaseToken", p.purchaseToken},
                                     {"developerPayload", p.developerPayload},
                                     {"obfuscatedAccountId", p.account},
                                     {"acknowledged", false}});
}

void StoreBillingHost::Send(const std::string& method, const std::string& text) {
    device_.SendHostMessage(kReceiver, method, text);
}

void StoreBillingHost::InitPurchase() {
    const ServiceAnswer a = setup_.Next();
    device_.Deliver(
        a, AnswerThread::Host,
        [this, a] {
            if (!a.Is(Outcome::Success)) {
                Send("OnPuchaseInit",
                     a.hasText ? a.text
                               : base::DumpJson(Status(
                                     false, a.code ? a.code : 3,
                                     a.message.empty() ? "BILLING_UNAVAILABLE" : a.message)));
                return;
            }
            Send("OnPuchaseInit", a.hasText ? a.text : base::DumpJson(Status(true, 0, "")));
            for (const auto& p : ledger_.Pending()) Send("OnPurchaseCallback", PurchaseJson(p));
        },
        AndroidHostClasses::kPurchaseHelper, "initPurchase");
}

void StoreBillingHost::GetPurchaseItemDetails(const std::string& productListJson) {
    const ServiceAnswer a = products_.Next();
    device_.Deliver(
        a, AnswerThread::Host,
        [this, a, productListJson] {
            if (a.hasText) return Send("OnLoadProductList", a.text);
            if (!a.Is(Outcome::Success))
                return Send(
                    "OnLoadProductList",
                    base::DumpJson(Status(false, a.code ? a.code : 2,
                                          a.message.empty() ? "SERVICE_UNAVAILABLE" : a.message)));
            auto ids = base::ParseJson(productListJson);
            if (!ids || !ids.value.is_array())
                return Send(
                    "OnLoadProductList",
                    base::DumpJson(Status(false, 5, "DEVELOPER_ERROR: not a product list")));
            base::Json answer = Status(true, 0, "");
            answer["list"] = base::Json::array();
            for (const auto& id : ids.value) {
                if (!id.is_string()) continue;
                base::Json d = Details(id.get<std::string>());
                if (!d.is_null()) answer["list"].push_back(std::move(d));
            }
            Send("OnLoadProductList", base::DumpJson(answer));
        },
        AndroidHostClasses::kPurchaseHelper, "getPurchaseItemDetails");
}

void StoreBillingHost::PurchaseItem(const std::string& productId,
                                    const std::string& developerPayload,
                                    const std::string& account) {
    const ServiceAnswer a = purchase_.Next();
    device_.Deliver(
        a, AnswerThread::Host,
        [this, a, productId, developerPayload, account] {
            if (a.hasText) return Send("OnPurchaseCallback", a.text);
            if (a.Is(Outcome::Cancel))
                return Send(
                    "OnPurchaseCallback",
                    base::DumpJson(Status(false, a.code ? a.code : 1,
                                          a.message.empty() ? "User canceled" : a.message)));
            if (a.Is(Outcome::Failure))
                return Send("OnPurchaseCallback",
                            base::DumpJson(Status(false, a.code ? a.code : 6,
                                                  a.message.empty() ? "ERROR" : a.message)));
            if (Details(productId).is_null())
                return Send("OnPurchaseCallback",
                            base::DumpJson(Status(false, 4, "ITEM_UNAVAILABLE: " + productId)));
            LedgerPurchase p;
            std::int64_t n;
            {
                std::lock_guard lock(mutex_);
                n = nextOrder_++;
            }
            const std::int64_t now = NowMillis();
            p.orderId =
                a.Value("orderId", "GPA.3300-" + std::to_string(now) + "-" + std::to_string(n));
            p.purchaseToken = a.Value("purchaseToken", "gp." + std::to_string(now) + "." +
                                                           std::to_string(n) + ".standin");
            p.productId = productId;
            p.developerPayload = developerPayload;
            p.account = account;
            p.purchaseTime = now;
            ledger_.Add(p);
            Send("OnPurchaseCallback", PurchaseJson(p));
        },
        AndroidHostClasses::kPurchaseHelper, "purchaseItem");
}

void StoreBillingHost::ConfirmPurchaseOnline(const std::string& productId,
                                             const std::string& purchaseToken) {
    const ServiceAnswer a = confirm_.Next();
    if (!a.Is(Outcome::Success)) {
        // The purchase stays unconfirmed: the store reports it again after the next set-up.
        device_.Record("answer", AndroidHostClasses::kPurchaseHelper, "confirmPurchaseOnline",
                       base::Json::array({productId}), a.ToJson(), "not confirmed");
        return;
    }
    const bool found = ledger_.ConfirmToken(purchaseToken);
    device_.Record("answer", AndroidHostClasses::kPurchaseHelper, "confirmPurchaseOnline",
                   base::Json::array({productId}), found,
                   found ? "" : "no unconfirmed purchase has that token");
}

}  // namespace device
