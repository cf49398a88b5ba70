/*
 * Plays the phone's side of Alipay and WeChat Pay purchases from scripted answers. Each purchase
 * takes the next answer from its channel's script, hands it to the device for delivery on the host
 * thread, and there builds the JSON sent to the channel's receiver. The reply shapes differ:
 * Alipay success carries a nested pay response while its other outcomes carry a status string and
 * memo, and WeChat Pay uses one shape with a numeric code. Scripted text, when present, replaces
 * the built JSON whole.
 */
#include "device/payment_channel_host.h"

#include <cctype>

#include "base/json.h"
#include "device/android_host_classes.h"
#include "device/device.h"

namespace device {
namespace {

std::string UrlDecode(const std::string& s) {
    std::string out;
    for (std::size_t i = 0; i < s.size(); ++i) {
        // An escape needs two hex digits after the percent sign; anything else is copied
        // unchanged, so a trailing "%4" stays "%4". The casts matter because isxdigit is undefined
        // for negative char values.
        if (s[i] == '%' && i + 2 < s.size() &&
            std::isxdigit(static_cast<unsigned char>(s[i + 1])) &&
            std::isxdigit(static_cast<unsigned char>(s[i + 2]))) {
            out.push_back(static_cast<char>(std::stoi(s.substr(i + 1, 2), nullptr, 16)));
            i += 2;
        } else {
            out.push_back(s[i] == '+' ? ' ' : s[i]);
        }
    }
    return out;
}

}  // namespace

PaymentChannelHost::PaymentChannelHost(Device& device)
    : device_(device),
      alipay_(device.Profile().Service("payments").Script("alipay")),
      wxpay_(device.Profile().Service("payments").Script("wxpay")) {}

// Searches the decoded text for the key instead of parsing JSON, since the order string wraps the
// JSON in other parameters. For biz_content=%7B%22out_trade_no%22%3A%22A17%22%7D the decoded part
// is {"out_trade_no":"A17"} and the result is A17.
std::string PaymentChannelHost::TradeNumberOf(const std::string& orderString) {
    const std::string text = UrlDecode(orderString);
    const std::string key = "\"out_trade_no\"";
    auto at = text.find(key);
    if (at == std::string::npos) return {};
    // With no colon the inner search gives npos, and a search starting there finds nothing either,
    // so the check below covers both cases.
    at = text.find('"', text.find(':', at + key.size()));
    if (at == std::string::npos) return {};
    const auto end = text.find('"', at + 1);
    return end == std::string::npos ? std::string() : text.substr(at + 1, end - at - 1);
}

void PaymentChannelHost::AlipayPurchase(const std::string& orderString) {
    // Taken at the time of the request, not at delivery, so answers are matched to purchases in
    // the order they were asked for. The callback runs later and holds copies of the answer and
    // order, but also this, so the object must outlive the delivery.
    const ServiceAnswer a = alipay_.Next();
    device_.Deliver(
        a, AnswerThread::Host,
        [this, a, orderString] {
            base::Json answer;
            if (a.Is(Outcome::Success)) {
                std::string trade = TradeNumberOf(orderString);
                // Used when the order carries no number; a scripted "outTradeNo" still goes before
                // it.
                if (trade.empty()) trade = "T0001";
                answer = {{"alipay_trade_app_pay_response",
                           {{"code", "10000"},
                            {"msg", "Success"},
                            {"out_trade_no", a.Value("outTradeNo", trade)},
                            {"trade_no", "2024010122001400000000000001"},
                            {"total_amount", a.Value("totalAmount", "6.00")}}},
                          {"sign", "c3RhbmQtaW4tc2lnbmF0dXJl"},
                          {"sign_type", "RSA2"}};
            } else if (a.Is(Outcome::Cancel)) {
                answer = {{"resultStatus", "6001"},
                          {"memo", a.message.empty() ? "user cancelled" : a.message}};
            } else {
                // The scripted "resultStatus" wins, then a nonzero code as text, then 4000: a code
                // of 6002 alone gives "6002".
                answer = {{"resultStatus",
                           a.Value("resultStatus", a.code ? std::to_string(a.code) : "4000")},
                          {"memo", a.message.empty() ? "payment failed" : a.message}};
            }
            device_.SendHostMessage(kAlipayReceiver, "OnPurchaseCallback",
                                    a.hasText ? a.text : base::DumpJson(answer));
        },
        AndroidHostClasses::kAlipayPurchaseHelper, "purchaseItem");
}

// The unnamed parameters, partner id, nonce, timestamp and sign, have no effect on the answer.
void PaymentChannelHost::WxpayPurchase(const std::string&, const std::string& prepayId,
                                       const std::string&, const std::string&, const std::string&,
                                       const std::string& tradeNo) {
    const ServiceAnswer a = wxpay_.Next();
    device_.Deliver(
        a, AnswerThread::Host,
        [this, a, prepayId, tradeNo] {
            // Zero with an empty message means success, and stays so for any outcome that is
            // neither Cancel nor Failure. Alipay above does the reverse and treats what it does
            // not recognise as a failure.
            std::int64_t code = 0;
            std::string message;
            if (a.Is(Outcome::Cancel)) {
                code = a.code ? a.code : -2;
                message = a.message.empty() ? "user cancelled" : a.message;
            } else if (a.Is(Outcome::Failure)) {
                // A scripted code of 0 counts as unset, as it would otherwise read as success: 0
                // becomes -1, while -5 is kept.
                code = a.code ? a.code : -1;
                message = a.message.empty() ? "payment failed" : a.message;
            }
            const base::Json answer{{"errCode", code},
                                    {"errStr", message},
                                    {"prepayId", prepayId},
                                    {"out_trade_no", tradeNo}};
            device_.SendHostMessage(kWxpayReceiver, "OnPurchaseCallback",
                                    a.hasText ? a.text : base::DumpJson(answer));
        },
        AndroidHostClasses::kWxpayPurchaseHelper, "purchaseItem");
}

}  // namespace device
