/*
 * Starts a WeChat Pay payment from a JSON request and forwards the host's answer to the scripts.
 * Purchase checks and unpacks the whole request before it calls the host, so a bad payload throws
 * and no payment starts. The answer arrives through ReceiveMessage and goes on with pay type 2,
 * without being parsed here.
 */
#include "platform/purchase/iap_manager_wxpay.h"

#include <stdexcept>

#include "base/json.h"
#include "device/android_host_classes.h"
#include "engine/log.h"
#include "platform/android_host.h"
#include "platform/host_answer.h"
#include "platform/log_privacy.h"
#include "platform/purchase/iap_helper.h"

namespace shell {

void IAPManagerWxpay::Purchase(const std::string&, const std::string& developerPayload) {
    auto parsed = base::ParseJson(developerPayload);
    if (!parsed || !parsed.value.is_object())
        throw std::invalid_argument("IAPManagerWxpay.Purchase: the payload is not a JSON object");
    auto field = [&](const char* key) {
        auto v = HostAnswer::Text(parsed.value, key);
        if (!v)
            throw std::invalid_argument(
                std::string("IAPManagerWxpay.Purchase: the payload has no \"") + key + "\"");
        return *v;
    };
    // The fields are read in the order written and the first missing one throws: without both
    // "sign" and "partnerid", the error names "sign".
    const std::string appid = field("appid"), prepayid = field("prepayid"),
                      noncestr = field("noncestr"), timestamp = field("timestamp"),
                      sign = field("sign"), partnerid = field("partnerid"),
                      tradeNo = field("out_trade_no");
    engine::Log::Info(
        "IAPManagerWxpay.Purchase~~~~~~~~~~~~~~ " + LogPrivacy::Pair("appid", appid) + " " +
        LogPrivacy::Pair("prepayid", prepayid) + " " + LogPrivacy::Pair("noncestr", noncestr) +
        " " + LogPrivacy::Pair("timestamp", timestamp) + " " + LogPrivacy::Pair("sign", sign) +
        " " + LogPrivacy::Pair("out_trade_no", tradeNo));
    // The arguments are positional, so their order must match the host's method. The appid is
    // required and logged above but not passed on.
    AndroidHost::CallStatic(device::AndroidHostClasses::kWxpayPurchaseHelper, "purchaseItem",
                            partnerid, prepayid, noncestr, timestamp, sign, tradeNo);
}

void IAPManagerWxpay::OnPurchaseCallback(const std::string& jsonStr) {
    engine::Log::Info("IAPManagerWxpay.OnPurchaseCallback " + LogPrivacy::Masked(jsonStr));
    // Cancelled and failed payments take this path too; PurchaseFailed is not called for this
    // channel.
    IAPHelper::VerifyPurchaseAndroid(jsonStr, 2);
}

bool IAPManagerWxpay::ReceiveMessage(std::string_view method, const std::string& text) {
    if (method != "OnPurchaseCallback") return Behaviour::ReceiveMessage(method, text);
    OnPurchaseCallback(text);
    return true;
}

}  // namespace shell
