#pragma once
// Store billing through the Android host (PurchaseHelper), as the singleton
// "Singleton-IAPManagerAndroid" that receives the host's billing messages. Purchases the host
// reports before the scripts first call InitPriceItems are held back and handed to the
// verification function in arrival order during that call; after it, each purchase goes
// straight to the scripts. A purchase is handed over at most once per run: the store reports
// purchases not yet confirmed again after every billing set-up, and those already handed over
// are not handed over again (the scripts keep what they were given until they confirm it).
// The product list fills the price table.

#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "engine/class_description.h"
#include "platform/component_singleton.h"

namespace shell {

class IAPManagerAndroid : public ComponentSingleton<IAPManagerAndroid> {
  public:
    template <class D>
    static void Describe(D& d) {
        d.Name("IAPManagerAndroid").Base(engine::kClass<engine::Behaviour>);
        d.Field("_inInit", &IAPManagerAndroid::_inInit, engine::kScriptOnlyReadOnly);
        d.Field("_luaReady", &IAPManagerAndroid::_luaReady, engine::kScriptOnlyReadOnly);
    }

    void InitList(const std::string& productsStr);
    void PurchaseItem(const std::string& productId, const std::string& developPayload,
                      const std::string& userAccount);
    void ConsumePurchase(const std::string& productId, const std::string& token);
    void ConsumePurchase(const std::string&) {}
    std::optional<std::string> GetLocalizedPriceString(const std::string& productID) const;

    // Host messages.
    void OnPuchaseInit(const std::string& jsonStr);
    void OnLoadProductList(const std::string& jsonStr);
    void OnPurchaseCallback(const std::string& jsonStr);
    bool ReceiveMessage(std::string_view method, const std::string& text) override;

    const std::vector<std::string>& ItemsToVerifyOnline() const { return _itemsToVerifyOnline; }
    const std::map<std::string, std::string>& PriceTable() const { return _priceDic; }

    bool _inInit = false;
    bool _luaReady = false;
    bool _purchaseAvalible = false;
    int _purcahseErrorCode = 0;
    bool _needLogin = false;

  private:
    // The purchase's identity ("token:..." or "order:..."), or empty when the text names none
    // (a failure report, or a text the host formats otherwise).
    static std::string PurchaseKey(const std::string& jsonStr);
    // False when this purchase was handed over (or held) already in this run.
    bool FirstReport(const std::string& jsonStr);
    void Verify(const std::string& jsonStr);

    std::map<std::string, std::string> _priceDic;
    std::vector<std::string> _itemsToVerifyOnline;
    std::set<std::string> reported_;
};

}  // namespace shell
