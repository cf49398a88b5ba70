#pragma once
// WeChat Pay app payments through the Android host, as the singleton
// "Singleton-IAPManagerWxpay" that receives the host's OnPurchaseCallback, whose text goes to
// the scripts' verification function unchanged with the pay type 2 (the scripts read its
// errCode). A payment whose answer never comes can be started again.

#include <string>

#include "engine/class_description.h"
#include "platform/component_singleton.h"

namespace shell {

class IAPManagerWxpay : public ComponentSingleton<IAPManagerWxpay> {
  public:
    template <class D>
    static void Describe(D& d) {
        d.Name("IAPManagerWxpay").Base(engine::kClass<engine::Behaviour>);
    }

    // `developerPayload` is the payment request, a JSON object with "appid", "prepayid",
    // "noncestr", "timestamp", "sign", "partnerid" and "out_trade_no"; throws
    // std::invalid_argument when it is not JSON or lacks one of them.
    void Purchase(const std::string& productID, const std::string& developerPayload);
    void OnPurchaseCallback(const std::string& jsonStr);
    bool ReceiveMessage(std::string_view method, const std::string& text) override;
};

}  // namespace shell
