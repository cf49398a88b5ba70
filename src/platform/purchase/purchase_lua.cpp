/*
 * Exposes the purchase classes to Lua. RegisterPurchaseLua declares the helper, the two product
 * types and the two managers that scripts create themselves. The three Bind functions instead add
 * members to class objects their caller supplies, for the singletons reached through GetInstance.
 * The quoted names are what scripts call, so changing one, even its spelling, breaks the scripts
 * that use it.
 */
#include <optional>
#include <vector>

#include "bridge/bridge.h"
#include "platform/platform_bindings.h"
#include "platform/purchase/iap_helper.h"
#include "platform/purchase/iap_manager.h"
#include "platform/purchase/iap_manager_alipay.h"
#include "platform/purchase/iap_manager_android.h"
#include "platform/purchase/iap_manager_huawei.h"
#include "platform/purchase/iap_manager_wxpay.h"
#include "platform/purchase/product_info_ex.h"

namespace shell {

void RegisterPurchaseLua(bridge::LuaState& lua) {
    using H = IAPHelper;
    // IAPManagerHuawei::Init reads appStore once, so a change made after that call does not alter
    // the module already chosen. VerifyPurchaseAndroid is wrapped in lambdas because its name is
    // overloaded and its plain address would be ambiguous.
    bridge::Class<H>(lua, "IAPHelper")
        .StaticField("appStore", &H::appStore)
        .StaticField("packageName", &H::packageName)
        .StaticField("resPackageName", &H::resPackageName)
        .Static("Init", &H::Init)
        .Static("RegisterIAPLuaOnlineNewHandler", &H::RegisterIAPLuaOnlineNewHandler)
        .Static("InitPriceItems", &H::InitPriceItems)
        .Static("BuyItemEx", &H::BuyItemEx, bridge::Defaults(std::string()))
        .Static("ConfirmPurchaseEx", &H::ConfirmPurchaseEx)
        .Static("GetLocalPriceString", &H::GetLocalPriceString)
        .Static("BuyItemQuick", &H::BuyItemQuick)
        .Static("VerifyPurchaseAndroid",
                [](const std::string& json, std::int32_t payType) {
                    H::VerifyPurchaseAndroid(json, payType);
                })
        .Static("VerifyPurchaseAndroid",
                [](const std::string& receipt, const std::string& rawJSON) {
                    // Differs from the form above only in its second argument, text instead of an
                    // integer, so scripts should pass a pay type as a number and the raw purchase
                    // JSON as a string.
                    H::VerifyPurchaseAndroid(receipt, rawJSON);
                })
        .Static("VerifyPurchaseAndroid",
                [](const std::string& json) { H::VerifyPurchaseAndroid(json); })
        .Static("VerifyPurchaseIOS", &H::VerifyPurchaseIOS)
        .Static("PurchaseFailed", &H::PurchaseFailed);

    // Scripts can build and fill these themselves. price_amount_micros is a whole number beside
    // the text price: 1.99 is 1990000.
    bridge::Class<ProductInfoEx>(lua, "ProductInfoEx")
        .Constructor<>()
        .Field("productId", &ProductInfoEx::productId)
        .Field("type", &ProductInfoEx::type)
        .Field("price", &ProductInfoEx::price)
        .Field("title", &ProductInfoEx::title)
        .Field("description", &ProductInfoEx::description)
        .Field("price_amount_micros", &ProductInfoEx::price_amount_micros)
        .Field("price_currency_code", &ProductInfoEx::price_currency_code);

    using Product = device::StorePurchasingService::Product;
    // GetProductItem returns a product by value, so a script holds a snapshot and must ask again
    // to see later changes. The receipt is not among the bound fields.
    bridge::Class<Product>(lua, "StoreProduct")
        .FieldReadOnly("id", &Product::id)
        .FieldReadOnly("storeSpecificId", &Product::storeSpecificId)
        .FieldReadOnly("availableToPurchase", &Product::availableToPurchase)
        .FieldReadOnly("localizedTitle", &Product::localizedTitle)
        .FieldReadOnly("localizedPriceString", &Product::localizedPriceString)
        .FieldReadOnly("isoCurrencyCode", &Product::isoCurrencyCode)
        .FieldReadOnly("transactionID", &Product::transactionID);

    // make_shared is required here: Init registers the manager through weak_from_this, which needs
    // an owning shared_ptr. The script must keep its reference, since the listener registration
    // does not. The listener callbacks are not bound; initialisation shows up in IsInitialized,
    // and a purchase in the fields below.
    bridge::Class<IAPManager>(lua, "IAPManager")
        .Static("new", [] { return std::make_shared<IAPManager>(); })
        .Static("NeedRestoreButton", &IAPManager::NeedRestoreButton)
        .Method("Init", &IAPManager::Init)
        .Method("Purchase", &IAPManager::Purchase)
        .Method("ConfirmPurcahse", &IAPManager::ConfirmPurcahse)
        .Method("RestorePurchases", &IAPManager::RestorePurchases)
        .Property("IsInitialized",
                  [](const IAPManager& m) { return m.m_StoreController != nullptr; })
        .Field("m_PurchaseInProgress", &IAPManager::m_PurchaseInProgress)
        .FieldReadOnly("m_LastTransactionID", &IAPManager::m_LastTransactionID)
        .FieldReadOnly("m_IsGooglePlayStoreSelected", &IAPManager::m_IsGooglePlayStoreSelected);

    // Follows the binding above, with GetProductItem added and without the restore functions or
    // the Google Play flag. m_PurchaseInProgress is writable here too, so a script can release a
    // purchase that was never answered.
    bridge::Class<IAPManagerHuawei>(lua, "IAPManagerHuawei")
        .Static("new", [] { return std::make_shared<IAPManagerHuawei>(); })
        .Method("Init", &IAPManagerHuawei::Init)
        .Method("Purchase", &IAPManagerHuawei::Purchase)
        .Method("ConfirmPurcahse", &IAPManagerHuawei::ConfirmPurcahse)
        .Method("GetProductItem", &IAPManagerHuawei::GetProductItem)
        .Property("IsInitialized",
                  [](const IAPManagerHuawei& m) { return m.m_StoreController != nullptr; })
        .Field("m_PurchaseInProgress", &IAPManagerHuawei::m_PurchaseInProgress)
        .FieldReadOnly("m_LastTransactionID", &IAPManagerHuawei::m_LastTransactionID);
}

// Adds only methods; the class name, base and the two read-only state fields come from
// IAPManagerAndroid::Describe.
void BindIAPManagerAndroidMembers(bridge::Class<IAPManagerAndroid>& c) {
    // The host message handlers are bound as well, and a script call runs the same code as a host
    // message: a purchase token already reported in this run is not handed over again.
    // ConsumePurchase has two overloads, hence the lambdas; the one-argument form is accepted and
    // does nothing.
    c.Static("GetInstance", [] { return IAPManagerAndroid::GetInstance(); })
        .Method("InitList", &IAPManagerAndroid::InitList)
        .Method("PurchaseItem", &IAPManagerAndroid::PurchaseItem)
        .Method("ConsumePurchase", [](IAPManagerAndroid& m, const std::string& id,
                                      const std::string& token) { m.ConsumePurchase(id, token); })
        .Method("ConsumePurchase",
                [](IAPManagerAndroid& m, const std::string& data) { m.ConsumePurchase(data); })
        .Method("GetLocalizedPriceString", &IAPManagerAndroid::GetLocalizedPriceString)
        .Method("OnPuchaseInit", &IAPManagerAndroid::OnPuchaseInit)
        .Method("OnLoadProductList", &IAPManagerAndroid::OnLoadProductList)
        .Method("OnPurchaseCallback", &IAPManagerAndroid::OnPurchaseCallback);
}

// Purchase ignores its first argument, the product id, but a script still passes it so that the
// order string comes second. Calling OnPurchaseCallback from a script parses the text like a host
// answer and ends in the verification or failure function.
void BindIAPManagerAlipayMembers(bridge::Class<IAPManagerAlipay>& c) {
    c.Static("GetInstance", [] { return IAPManagerAlipay::GetInstance(); })
        .Method("Purchase", &IAPManagerAlipay::Purchase)
        .Method("OnPurchaseCallback", &IAPManagerAlipay::OnPurchaseCallback);
}

// Purchase throws for a payload that is not a JSON object or lacks a required key, whereas the
// Alipay one hands any string to the host.
void BindIAPManagerWxpayMembers(bridge::Class<IAPManagerWxpay>& c) {
    c.Static("GetInstance", [] { return IAPManagerWxpay::GetInstance(); })
        .Method("Purchase", &IAPManagerWxpay::Purchase)
        .Method("OnPurchaseCallback", &IAPManagerWxpay::OnPurchaseCallback);
}

}  // namespace shell
