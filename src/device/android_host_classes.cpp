#include "device/android_host_classes.h"

#include "device/device.h"
#include "device/host_registry.h"

namespace device {
namespace {

constexpr const char* kActivity = "(Landroid/app/Activity;)V";

HostValue Nothing(const HostCall&) {
    return {};
}

}  // namespace

void AndroidHostClasses::Register(HostRegistry& registry) {
    registry.Define(Device::kActivityClass)
        .Method("getPackageName", "()Ljava/lang/String;",
                [](const HostCall& c) { return HostValue(c.device.PackageName()); });

    // Opening a URL leaves the game on a phone; here the journal entry is all that happens.
    registry.Define(kUrlHelper)
        .Static("init", kActivity, Nothing)
        .Static("openURL", "(Ljava/lang/String;)V", Nothing);

    registry.Define(kMobilerLuaHelper)
        .Static("init", kActivity, Nothing)
        .Static("quitGame", "()V",
                [](const HostCall& c) {
                    c.device.GetApp().Quit();
                    return HostValue();
                })
        .Static("getLocalLanguage", "()Ljava/lang/String;",
                [](const HostCall& c) { return HostValue(c.device.LocalLanguage()); })
        .Static("rate", "()V", Nothing)
        // The scripts pass the ids and levels as strings or ints, as they have them.
        .Static("showContact", "(*)V", Nothing)
        .Static("isLiuhai", "()Z", [](const HostCall& c) { return HostValue(c.device.HasNotch()); })
        .Static("getAppVersion", "()Ljava/lang/String;",
                [](const HostCall& c) { return HostValue(c.device.AppVersion()); });

    // The player backs out of the picker unless the profile scripts a pick (an onPickPhoto
    // message).
    registry.Define(kGalleryActivity).Static("StartTakePhoto", kActivity, Nothing);

    // Sign-in and payment flows answer only through scripted host messages for now.
    registry.Define(kGPlusHelper)
        .Static("login", "()V", Nothing)
        .Static("logout", "()V", Nothing)
        .Static("hasLogined", "()Z", [](const HostCall&) { return HostValue(false); });
    registry.Define(kOneButtonLogin)
        .Static("init",
                "(Landroid/app/Activity;Lcom/game/Aliyun/OneButtonLogin$ILoginListener;"
                "Ljava/lang/String;)V",
                Nothing)
        .Static("startLogin", "()V", Nothing);
    registry.Define(kSmsLogin)
        .Static("init",
                "(Landroid/app/Activity;Ljava/lang/String;Ljava/lang/String;"
                "Lcom/game/Aliyun/SMSLogin$ISMSAuthLoginCallback;)V",
                Nothing)
        .Static("sendVerifyMsg", "(ILjava/lang/String;)V", Nothing);
    registry.Define(kPurchaseHelper)
        .Static("initPurchase", "()V", Nothing)
        .Static("getPurchaseItemDetails", "(Ljava/lang/String;)V", Nothing)
        .Static("purchaseItem", "(Ljava/lang/String;Ljava/lang/String;Ljava/lang/String;)V",
                Nothing)
        .Static("confirmPurchaseOnline", "(Ljava/lang/String;Ljava/lang/String;)V", Nothing);
    registry.Define(kAlipayPurchaseHelper).Static("purchaseItem", "(Ljava/lang/String;)V", Nothing);
    registry.Define(kWxpayPurchaseHelper)
        .Static("purchaseItem",
                "(Ljava/lang/String;Ljava/lang/String;Ljava/lang/String;Ljava/lang/String;"
                "Ljava/lang/String;Ljava/lang/String;)V",
                Nothing);
}

}  // namespace device
