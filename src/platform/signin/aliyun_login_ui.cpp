/*
 * Passes the scripts' sign-in requests to AliyunLoginManager and hands the tokens back. Awake has
 * to come first, since it sets up the host side and registers this screen as the receiver. Each
 * request then stores a script function, and the matching result method calls it with the token.
 */
#include "platform/signin/aliyun_login_ui.h"

#include "core/host_config.h"
#include "engine/log.h"
#include "engine/object.h"
#include "engine/time.h"
#include "platform/android_host.h"
#include "platform/signin/aliyun_login_manager.h"

namespace shell::Aliyun::Login {

void AliyunLoginUI::Awake() {
    AliyunLoginManager::Init(AndroidHost::SdkSetting("aliyunAuthSecret"), HostConfig::centerHost,
                             AndroidHost::SdkSetting("aliyunSceneCode"));
    AliyunLoginManager::OnLoginUIShow(this);
}

void AliyunLoginUI::OneKeyLogin(bridge::LuaFunction luaFunction) {
    _onLoginFinished = std::move(luaFunction);
    AliyunLoginManager::OneKeyLogin();
}

void AliyunLoginUI::GetSMSVerifyCode(const std::string& number, bridge::LuaFunction luaFunction) {
    const double now = engine::Time::RealtimeSinceStartup();
    // The start value of -1 lets a request at 0 s pass, as 0 - (-1) is not below 1. After a
    // request at 5.0 s, one at 5.4 s is dropped before it can replace the pending function, and
    // one at 6.0 s goes through. The time is static, so a reopened screen keeps the spacing.
    if (now - sLastRequestVerifyCodeTimestamp < REQUEST_VERIFY_CODE_INTERVAL) return;
    sLastRequestVerifyCodeTimestamp = now;
    _onSMSGetFinished = std::move(luaFunction);
    AliyunLoginManager::GetSMSVerifyCode(86, number);
}

void AliyunLoginUI::OnOneKeyLoginSuccess(const std::string& token) {
    engine::Log::Info("AliyunLoginUI OnOneKeyLoginSuccess: ");
    if (_onLoginFinished.IsValid()) _onLoginFinished(token);
}

void AliyunLoginUI::OnSMSGetVerifyCodeSuccess(const std::string& token) {
    engine::Log::Info("AliyunLoginUI OnSMSGetVerifyCodeSuccess: ");
    if (_onSMSGetFinished.IsValid()) _onSMSGetFinished(token);
}

void AliyunLoginUI::OnSwitchMethod() {
    if (engine::SceneObject* panel = SMSLoginPanel.Get()) panel->SetActive(true);
}

void AliyunLoginUI::SMSLogin() {
    engine::Object::Destroy(&Owner());
}

}  // namespace shell::Aliyun::Login
