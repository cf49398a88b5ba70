/*
 * Binds the Java classes and methods the game calls to small handlers that forward to the device
 * and its sign-in, payment and gallery objects. Each handler gets a HostCall carrying the device
 * and the Java arguments, and returns a HostValue, which is empty for void methods. Register runs
 * inside the Device constructor before those objects are created, so handlers must fetch them
 * through the call's device when invoked, never while registering. The signature strings are JNI
 * descriptors and fix both the argument positions and the types the handlers read.
 */
#include "device/android_host_classes.h"

#include "device/account_sign_in_host.h"
#include "device/device.h"
#include "device/gallery_host.h"
#include "device/host_registry.h"
#include "device/payment_channel_host.h"
#include "device/phone_sign_in_host.h"
#include "device/store_billing_host.h"

namespace device {
namespace {

// The JNI descriptor of a void method whose single argument is an Activity, shared by the methods
// that take just that.
constexpr const char* kActivity = "(Landroid/app/Activity;)V";

// The handler for void methods that have no effect on the device's state; the empty value stands
// for a void return.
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
                    // Goes straight to the App and not through Device::Quit, so the "app" Quit
                    // entry that Device::Quit writes is not added here.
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

    // The player backs out of the picker unless the profile scripts a pick (gallery.pick).
    registry.Define(kGalleryActivity).Static("StartTakePhoto", kActivity, [](const HostCall& c) {
        // The Activity argument is not read; the gallery object decides the outcome.
        c.device.Gallery().StartTakePhoto();
        return HostValue();
    });

    // Sign-in and payment flows answer through their stand-ins (device-profile.md,
    // "Services"), from the device's host thread.
    registry.Define(kGPlusHelper)
        .Static("login", "()V",
                [](const HostCall& c) {
                    c.device.AccountSignIn().Login();
                    return HostValue();
                })
        .Static("logout", "()V",
                [](const HostCall& c) {
                    c.device.AccountSignIn().Logout();
                    return HostValue();
                })
        .Static("hasLogined", "()Z",
                [](const HostCall& c) { return HostValue(c.device.AccountSignIn().HasLogined()); });
    // Argument 0 is the Activity, which is ignored, so the listener is at index 1 and the string
    // at index 2. A Java null string is turned into an empty one before it reaches PhoneSignIn.
    registry.Define(kOneButtonLogin)
        .Static("init",
                "(Landroid/app/Activity;Lcom/game/Aliyun/OneButtonLogin$ILoginListener;"
                "Ljava/lang/String;)V",
                [](const HostCall& c) {
                    c.device.PhoneSignIn().InitOneKey(
                        c.args.at(1).AsObject(),
                        c.args.at(2).IsNull() ? std::string() : c.args.at(2).AsString());
                    return HostValue();
                })
        .Static("startLogin", "()V", [](const HostCall& c) {
            c.device.PhoneSignIn().StartLogin();
            return HostValue();
        });
    registry.Define(kSmsLogin)
        .Static("init",
                "(Landroid/app/Activity;Ljava/lang/String;Ljava/lang/String;"
                "Lcom/game/Aliyun/SMSLogin$ISMSAuthLoginCallback;)V",
                [](const HostCall& c) {
                    // Captures the call by reference, which is fine because the helper is used
                    // only before this handler returns.
                    auto text = [&](std::size_t i) {
                        return c.args.at(i).IsNull() ? std::string() : c.args.at(i).AsString();
                    };
                    // The Java method takes its callback last, at index 3, while InitSms wants it
                    // first, followed by the two strings from indexes 1 and 2. Keep this
                    // reordering in step with the descriptor above.
                    c.device.PhoneSignIn().InitSms(c.args.at(3).AsObject(), text(1), text(2));
                    return HostValue();
                })
        .Static("sendVerifyMsg", "(ILjava/lang/String;)V", [](const HostCall& c) {
            // Index 0 is the descriptor's I, a Java int, and index 1 is a string that may be null.
            c.device.PhoneSignIn().SendVerifyMsg(
                c.args.at(0).AsInt(),
                c.args.at(1).IsNull() ? std::string() : c.args.at(1).AsString());
            return HostValue();
        });
    // Reads argument i as a string, with null read as empty. The handlers below capture this
    // helper by value because the registry keeps them after Register has returned, when a
    // reference to this local would dangle.
    auto text = [](const HostCall& c, std::size_t i) {
        return c.args.at(i).IsNull() ? std::string() : c.args.at(i).AsString();
    };
    registry.Define(kPurchaseHelper)
        .Static("initPurchase", "()V",
                [](const HostCall& c) {
                    c.device.StoreBilling().InitPurchase();
                    return HostValue();
                })
        .Static("getPurchaseItemDetails", "(Ljava/lang/String;)V",
                [text](const HostCall& c) {
                    c.device.StoreBilling().GetPurchaseItemDetails(text(c, 0));
                    return HostValue();
                })
        .Static("purchaseItem", "(Ljava/lang/String;Ljava/lang/String;Ljava/lang/String;)V",
                [text](const HostCall& c) {
                    // All three arguments are strings, so the compiler cannot catch a swapped
                    // pair; the indexes have to follow the Java parameter order.
                    c.device.StoreBilling().PurchaseItem(text(c, 0), text(c, 1), text(c, 2));
                    return HostValue();
                })
        .Static("confirmPurchaseOnline", "(Ljava/lang/String;Ljava/lang/String;)V",
                [text](const HostCall& c) {
                    c.device.StoreBilling().ConfirmPurchaseOnline(text(c, 0), text(c, 1));
                    return HostValue();
                });
    // Both this class and the next define a purchaseItem, as the store helper above does. They
    // stay apart because methods are defined per class, and each has its own descriptor: one
    // string here, six in the next.
    registry.Define(kAlipayPurchaseHelper)
        .Static("purchaseItem", "(Ljava/lang/String;)V", [text](const HostCall& c) {
            c.device.PaymentChannels().AlipayPurchase(text(c, 0));
            return HostValue();
        });
    registry.Define(kWxpayPurchaseHelper)
        .Static("purchaseItem",
                "(Ljava/lang/String;Ljava/lang/String;Ljava/lang/String;Ljava/lang/String;"
                "Ljava/lang/String;Ljava/lang/String;)V",
                [text](const HostCall& c) {
                    // Passes the six strings on in their Java order, indexes 0 to 5, each with
                    // null read as empty.
                    c.device.PaymentChannels().WxpayPurchase(text(c, 0), text(c, 1), text(c, 2),
                                                             text(c, 3), text(c, 4), text(c, 5));
                    return HostValue();
                });
}

}  // namespace device
