#pragma once
// The host's two payment channels on the stand-in phone: the app payment of Alipay
// (com.game.billing.AlipayPurchaseHelper) and of WeChat Pay (WxpayPurchaseHelper). Each answers
// with the host message OnPurchaseCallback to "Singleton-IAPManagerAlipay" or
// "Singleton-IAPManagerWxpay", from the device's "host" thread. The profile's "payments" key
// scripts "alipay" (success: the pay response with the order's trade number, or "outTradeNo";
// cancel: result status 6001; failure: result status "resultStatus" or 4000 with its message)
// and "wxpay" (success: errCode 0; cancel: -2; failure: the code, default -1, and its message).

#include <string>

#include "device/service_answer.h"

namespace device {

class Device;

class PaymentChannelHost {
  public:
    static constexpr const char* kAlipayReceiver = "Singleton-IAPManagerAlipay";
    static constexpr const char* kWxpayReceiver = "Singleton-IAPManagerWxpay";

    explicit PaymentChannelHost(Device& device);

    void AlipayPurchase(const std::string& orderString);
    void WxpayPurchase(const std::string& partnerId, const std::string& prepayId,
                       const std::string& nonce, const std::string& timestamp,
                       const std::string& sign, const std::string& tradeNo);

    // The "out_trade_no" an Alipay order string carries (its biz_content, URL-encoded or not);
    // empty when it has none.
    static std::string TradeNumberOf(const std::string& orderString);

  private:
    Device& device_;
    AnswerScript alipay_;
    AnswerScript wxpay_;
};

}  // namespace device
