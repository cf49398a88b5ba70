/*
 * Connects the host's one-key and SMS sign-in classes to whichever login service is currently
 * shown. Init creates the two listeners and passes their proxies to the host, while OnLoginUIShow
 * and OnLoginUIHide change the receiver. A result goes from a listener callback through
 * LoginService(), which looks the receiver up at that moment, so a screen opened long after Init
 * still gets it, and with no screen it is dropped.
 */
#include "platform/signin/aliyun_login_manager.h"

#include "device/android_host_classes.h"
#include "engine/log.h"
#include "platform/android_host.h"

namespace shell {

using device::AndroidHostClasses;

void AliyunLoginManager::Init(const std::string& AUTH_SECRET, const std::string& SMSTokenRequestUrl,
                              const std::string& SCENE_CODE) {
    // A later call returns here, which keeps alive the listeners whose proxies the host was given.
    if (isInit) return;
    isInit = true;
    oneKeyListener_ = std::make_unique<AliyunOneKeyLoginListener>();
    oneKeyListener_->OnSwitchMethodCallback = [] {
        if (auto* s = LoginService()) s->OnSwitchMethod();
    };
    oneKeyListener_->OnLoginSuccessCallback = [](const std::string& token) {
        if (auto* s = LoginService()) s->OnOneKeyLoginSuccess(token);
    };
    smsListener_ = std::make_unique<AliyunSMSLoginListener>();
    smsListener_->OnGetVerifyCodeCallback = [](const std::string& token) {
        if (auto* s = LoginService()) s->OnSMSGetVerifyCodeSuccess(token);
    };
    const device::HostObject* activity = AndroidHost::Activity();
    if (!activity) return;
    AndroidHost::CallStatic(AndroidHostClasses::kOneButtonLogin, "init", *activity,
                            oneKeyListener_->Proxy(), AUTH_SECRET);
    AndroidHost::CallStatic(AndroidHostClasses::kSmsLogin, "init", *activity, SMSTokenRequestUrl,
                            SCENE_CODE, smsListener_->Proxy());
}

void AliyunLoginManager::OneKeyLogin() {
    engine::Log::Info("AliyunLoginManager.OneKeyLogin~~~~~~~~~~~~~~~~");
    AndroidHost::CallStatic(AndroidHostClasses::kOneButtonLogin, "startLogin");
}

void AliyunLoginManager::GetSMSVerifyCode(int countryCode, const std::string& phoneNumber) {
    engine::Log::Info("AliyunLoginManager.GetSMSVerifyCode1~~~~~~~~~~~~~~~~");
    engine::Log::Info("AliyunLoginManager.GetSMSVerifyCode2~~~~~~~~~~~~~~~~");
    AndroidHost::CallStatic(AndroidHostClasses::kSmsLogin, "sendVerifyMsg",
                            static_cast<std::int32_t>(countryCode), phoneNumber);
    engine::Log::Info("AliyunLoginManager.GetSMSVerifyCode3~~~~~~~~~~~~~~~~");
}

void AliyunLoginManager::OnLoginUIShow(Aliyun::Login::ILoginService* loginService) {
    mLoginService = loginService;
    // The interface pointer alone cannot tell whether its object still exists, so the cast looks
    // for a HandleTarget beside it and shares its state. A service without one leaves the state
    // null and stays current until it is hidden or replaced.
    auto* tracked = dynamic_cast<base::HandleTarget*>(loginService);
    mLoginServiceLife = tracked ? tracked->TargetState() : nullptr;
}

void AliyunLoginManager::OnLoginUIHide() {
    mLoginService = nullptr;
    mLoginServiceLife.reset();
}

Aliyun::Login::ILoginService* AliyunLoginManager::LoginService() {
    // The shared state outlives the service, so the flag can be read after the destruction. A dead
    // service clears both fields before the pointer is returned.
    if (mLoginServiceLife && !mLoginServiceLife->alive) OnLoginUIHide();
    return mLoginService;
}

}  // namespace shell
