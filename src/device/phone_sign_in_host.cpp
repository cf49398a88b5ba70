#include "device/phone_sign_in_host.h"

#include "device/android_host_classes.h"
#include "device/device.h"

namespace device {

PhoneSignInHost::PhoneSignInHost(Device& device)
    : device_(device),
      oneKey_(device.Profile().Service("phoneSignIn").Script("oneKey")),
      sms_(device.Profile().Service("phoneSignIn").Script("sms")) {}

void PhoneSignInHost::InitOneKey(const HostObject& listener, const std::string&) {
    std::lock_guard lock(mutex_);
    oneKeyListener_ = listener;
}

void PhoneSignInHost::InitSms(const HostObject& listener, const std::string&, const std::string&) {
    std::lock_guard lock(mutex_);
    smsListener_ = listener;
}

void PhoneSignInHost::StartLogin() {
    std::optional<HostObject> listener;
    {
        std::lock_guard lock(mutex_);
        listener = oneKeyListener_;
    }
    // Without a listener there is no one to answer (the call's journal entry shows it).
    if (!listener) return;
    const ServiceAnswer a = oneKey_.Next();
    device_.Deliver(
        a, AnswerThread::Host,
        [this, a, listener] {
            if (a.Is(Outcome::Success))
                device_.Host().CallProxy(*listener, "OnLoginSuccess",
                                         {HostValue(a.Value("token", "onekey.standin.token"))});
            else
                device_.Host().CallProxy(*listener, "OnSwitchMethod");
        },
        AndroidHostClasses::kOneButtonLogin, "startLogin");
}

void PhoneSignInHost::SendVerifyMsg(int, const std::string&) {
    std::optional<HostObject> listener;
    {
        std::lock_guard lock(mutex_);
        listener = smsListener_;
    }
    if (!listener) return;
    ServiceAnswer a = sms_.Next();
    // The SDK says nothing when the code could not be sent.
    if (!a.Is(Outcome::Success)) {
        device_.Record("answer", AndroidHostClasses::kSmsLogin, "sendVerifyMsg",
                       base::Json::array(), a.ToJson(), "no verification code");
        return;
    }
    device_.Deliver(
        a, AnswerThread::Host,
        [this, a, listener] {
            device_.Host().CallProxy(*listener, "OnGetVerifyCode",
                                     {HostValue(a.Value("token", "sms.standin.token"))});
        },
        AndroidHostClasses::kSmsLogin, "sendVerifyMsg");
}

}  // namespace device
