/*
 * Answers the game's account login and logout with messages to one scene object, and remembers
 * whether the player is signed in. Login takes the next scripted answer and delivers it on the
 * host thread, where the flag is updated before the message goes out. The flag is shared between
 * that thread and callers of HasLogined, so mutex_ guards it.
 */
#include "device/account_sign_in_host.h"

#include "base/json.h"
#include "device/android_host_classes.h"
#include "device/device.h"

namespace device {

AccountSignInHost::AccountSignInHost(Device& device)
    : device_(device),
      login_(device.Profile().Service("accountSignIn").Script("login")),
      receiver_(device.Profile().Service("accountSignIn").String("receiver", kReceiver)),
      signedIn_(device.Profile().Service("accountSignIn").Bool("signedIn", false)) {}

void AccountSignInHost::Login() {
    const ServiceAnswer a = login_.Next();
    device_.Deliver(
        a, AnswerThread::Host,
        [this, a] {
            base::Json answer;
            if (a.Is(Outcome::Success)) {
                answer = {{"isSuccess", true},
                          {"idToken", a.Value("idToken", "eyJhbGciOiJSUzI1NiJ9.e30.gstandin")},
                          {"gPlusId", a.Value("gPlusId", "104000000000000000001")}};
            } else {
                // Without a scripted code, a cancel reports 12501 and any other outcome 8.
                answer = {{"isSuccess", false},
                          {"cancelled", a.Is(Outcome::Cancel)},
                          {"code", a.code ? a.code : (a.Is(Outcome::Cancel) ? 12501 : 8)},
                          {"message", a.message}};
            }
            {
                // The inner block releases the lock before the message is sent, so a receiver may
                // call HasLogined and already sees the new state. An unsuccessful login also
                // clears an earlier sign-in.
                std::lock_guard lock(mutex_);
                signedIn_ = a.Is(Outcome::Success);
            }
            // A scripted text replaces the JSON entirely, yet the flag above still follows the
            // outcome.
            device_.SendHostMessage(receiver_, "OnGPlusSignIn",
                                    a.hasText ? a.text : base::DumpJson(answer));
        },
        AndroidHostClasses::kGPlusHelper, "login");
}

void AccountSignInHost::Logout() {
    {
        // The flag drops at once, ahead of the logout message.
        std::lock_guard lock(mutex_);
        signedIn_ = false;
    }
    device_.Deliver(ServiceAnswer{}, AnswerThread::Host,
                    [this] { device_.SendHostMessage(receiver_, "OnGPlusSignOut", ""); });
}

bool AccountSignInHost::HasLogined() const {
    std::lock_guard lock(mutex_);
    return signedIn_;
}

}  // namespace device
