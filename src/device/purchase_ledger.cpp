#include "device/purchase_ledger.h"

#include <algorithm>
#include <system_error>

#include "base/files.h"
#include "engine/log.h"

namespace device {

base::Json LedgerPurchase::ToJson() const {
    return base::Json{{"orderId", orderId},
                      {"productId", productId},
                      {"purchaseToken", purchaseToken},
                      {"developerPayload", developerPayload},
                      {"account", account},
                      {"purchaseTime", purchaseTime}};
}

std::optional<LedgerPurchase> LedgerPurchase::FromJson(const base::Json& json) {
    if (!json.is_object()) return std::nullopt;
    auto text = [&](const char* key, std::string& out) {
        auto it = json.find(key);
        if (it == json.end()) return true;
        if (!it->is_string()) return false;
        out = it->get<std::string>();
        return true;
    };
    LedgerPurchase p;
    if (!text("orderId", p.orderId) || !text("productId", p.productId) ||
        !text("purchaseToken", p.purchaseToken) || !text("developerPayload", p.developerPayload) ||
        !text("account", p.account))
        return std::nullopt;
    if (auto t = json.find("purchaseTime"); t != json.end()) {
        if (!t->is_number_integer()) return std::nullopt;
        p.purchaseTime = t->get<std::int64_t>();
    }
    if (p.orderId.empty() || p.productId.empty()) return std::nullopt;
    return p;
}

PurchaseLedger::PurchaseLedger(std::filesystem::path file) : file_(std::move(file)) {
    std::error_code ec;
    if (!std::filesystem::exists(file_, ec)) return;
    auto text = base::ReadAllText(file_);
    std::string problem;
    if (!text) {
        problem = text.Error();
    } else {
        auto parsed = base::ParseJson(text.Value());
        const base::Json& j = parsed.value;
        if (!parsed) {
            problem = parsed.error;
        } else if (!j.is_object() || !j.contains("pending") || !j["pending"].is_array() ||
                   !j.contains("confirmed") || !j["confirmed"].is_array()) {
            problem = "not a ledger";
        } else {
            for (const auto& e : j["pending"]) {
                auto p = LedgerPurchase::FromJson(e);
                if (!p) {
                    problem = "a pending purchase is malformed";
                    break;
                }
                pending_.push_back(std::move(*p));
            }
            for (const auto& e : j["confirmed"]) {
                if (!e.is_string()) {
                    problem = "a confirmed order id is not text";
                    break;
                }
                confirmed_.push_back(e.get<std::string>());
            }
        }
    }
    if (problem.empty()) return;
    pending_.clear();
    confirmed_.clear();
    std::filesystem::path bad = file_;
    bad += ".bad";
    std::filesystem::rename(file_, bad, ec);
    engine::Log::Warning("device: store ledger " + file_.string() + " is unreadable (" + problem +
                         "); kept as " + bad.string() + ", starting empty");
}

bool PurchaseLedger::Add(const LedgerPurchase& purchase) {
    std::lock_guard lock(mutex_);
    const auto same = [&](const LedgerPurchase& p) { return p.orderId == purchase.orderId; };
    if (std::any_of(pending_.begin(), pending_.end(), same) ||
        std::find(confirmed_.begin(), confirmed_.end(), purchase.orderId) != confirmed_.end())
        return false;
    pending_.push_back(purchase);
    SaveLocked();
    return true;
}

bool PurchaseLedger::ConfirmToken(std::string_view purchaseToken) {
    std::lock_guard lock(mutex_);
    auto it = std::find_if(pending_.begin(), pending_.end(), [&](const LedgerPurchase& p) {
        return p.purchaseToken == purchaseToken;
    });
    if (it == pending_.end()) return false;
    confirmed_.push_back(it->orderId);
    pending_.erase(it);
    SaveLocked();
    return true;
}

bool PurchaseLedger::ConfirmProduct(std::string_view productId) {
    std::lock_guard lock(mutex_);
    auto it = std::find_if(pending_.begin(), pending_.end(),
                           [&](const LedgerPurchase& p) { return p.productId == productId; });
    if (it == pending_.end()) return false;
    confirmed_.push_back(it->orderId);
    pending_.erase(it);
    SaveLocked();
    return true;
}

bool PurchaseLedger::Known(std::string_view orderId) const {
    std::lock_guard lock(mutex_);
    return std::any_of(pending_.begin(), pending_.end(),
                       [&](const LedgerPurchase& p) { return p.orderId == orderId; }) ||
           std::find(confirmed_.begin(), confirmed_.end(), orderId) != confirmed_.end();
}

std::vector<LedgerPurchase> PurchaseLedger::Pending() const {
    std::lock_guard lock(mutex_);
    return pending_;
}

std::optional<LedgerPurchase> PurchaseLedger::PendingWithToken(
    std::string_view purchaseToken) const {
    std::lock_guard lock(mutex_);
    for (const auto& p : pending_)
        if (p.purchaseToken == purchaseToken) return p;
    return std::nullopt;
}

std::string PurchaseLedger::LastError() const {
    std::lock_guard lock(mutex_);
    return lastError_;
}

void PurchaseLedger::SaveLocked() {
    base::Json j = base::Json::object();
    j["pending"] = base::Json::array();
    for (const auto& p : pending_) j["pending"].push_back(p.ToJson());
    j["confirmed"] = confirmed_;
    lastError_.clear();
    if (auto dir = base::EnsureDir(file_.parent_path()); !dir) {
        lastError_ = dir.Error();
    } else if (auto s = base::WriteAtomic(file_, base::DumpJsonPretty(j)); !s) {
        lastError_ = s.Error();
    }
    if (!lastError_.empty())
        engine::Log::Warning("device: cannot save the store ledger " + file_.string() + ": " +
                             lastError_);
}

}  // namespace device
