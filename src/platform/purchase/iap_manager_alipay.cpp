/*
 * Starts an Alipay payment by passing the order string to the Android host, and turns the host's
 * JSON answer into a single script call. ReceiveMessage routes the answer to OnPurchaseCallback,
 * which sends a paid order's trade number to verification, or a reason with the host's text to the
 * failure function. Nothing is stored between the two steps, so an answer is judged by its text
 * alone.
 */
#include "platform/purchase/iap_manager_alipay.h"

#include "base/json.h"
#include "device/android_host_classes.h"
#include "engine/log.h"
#include "platform/android_host.h"
#include "platform/host_answer.h"
#include "platform/log_privacy.h"
#include "platform/purchase/iap_helper.h"

namespace shell {

void IAPManagerAlipay::Purchase(const std::string&, const std::string& developerPayload) {
    engine::Log::Info("IAPManagerAlipay.Purchase~~~~~~~~~~~~~~");
    AndroidHost::CallStatic(device::AndroidHostClasses::kAlipayPurchaseHelper, "purchaseItem",
                            developerPayload);
}

void IAPManagerAlipay::OnPurchaseCallback(const std::string& jsonStr) {
    static constexpr const char* kWho = "IAPManagerAlipay.onPurchaseCallback";
    engine::Log::Info("IAPManagerAlipay.onPurchaseCallback： " + LogPrivacy::Masked(jsonStr));
    // Shared exit for every failure below: failed("NotPaid") sends an object with reason "NotPaid"
    // and payType 1, plus the untouched host text.
    auto failed = [&](const char* reason) {
        IAPHelper::PurchaseFailed(base::DumpJson(base::Json{{"reason", reason}, {"payType", 1}}),
                                  jsonStr);
    };
    auto answer = HostAnswer::Object(kWho, jsonStr);
    if (!answer) return failed("InvalidAnswer");
    auto response = answer->find("alipay_trade_app_pay_response");
    if (response == answer->end() || !response->is_object()) {
        // What the host sends for an unpaid order (cancelled or failed) carries no response.
        HostAnswer::Fail(kWho, "no \"alipay_trade_app_pay_response\": the order is not paid");
        return failed("NotPaid");
    }
    // A response without a trade number counts as "InvalidAnswer", not "NotPaid", because the host
    // did send a pay response.
    auto outTradeNo = HostAnswer::Text(*response, "out_trade_no");
    if (!outTradeNo) {
        HostAnswer::Fail(kWho, "the pay response has no text \"out_trade_no\"");
        return failed("InvalidAnswer");
    }
    engine::Log::Info("outTradeNo： " + *outTradeNo);
    IAPHelper::VerifyPurchaseAndroid(*outTradeNo, 1);
}

bool IAPManagerAlipay::ReceiveMessage(std::string_view method, const std::string& text) {
    // Other messages go to the base class, whose result tells the sender whether they were
    // handled.
    if (method != "OnPurchaseCallback") return Behaviour::ReceiveMessage(method, text);
    OnPurchaseCallback(text);
    return true;
}

}  // namespace shell
