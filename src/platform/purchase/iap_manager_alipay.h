#pragma once
// Alipay app payments through the Android host, as the singleton
// "Singleton-IAPManagerAlipay" that receives the host's OnPurchaseCallback. A paid order goes
// to the scripts' verification function as its trade number with the pay type 1. An answer
// without the pay response's trade number (the player cancelled, the payment failed, or the
// text is not the JSON expected) is one log line and goes to IAPHelper's failed function with
// {"reason": ..., "payType": 1} and the host's text. A payment whose answer never comes can
// be started again (the channel keeps no purchase state).

#include <string>

#include "engine/class_description.h"
#include "platform/component_singleton.h"

namespace shell {

class IAPManagerAlipay : public ComponentSingleton<IAPManagerAlipay> {
  public:
    template <class D>
    static void Describe(D& d) {
        d.Name("IAPManagerAlipay").Base(engine::kClass<engine::Behaviour>);
    }

    // `developerPayload` is the Alipay order string; the product id is not passed on.
    void Purchase(const std::string& productID, const std::string& developerPayload);
    void OnPurchaseCallback(const std::string& jsonStr);
    bool ReceiveMessage(std::string_view method, const std::string& text) override;
};

}  // namespace shell
