/*
 * Owns the link between the scripts' requests and the sign-in screen component, which Awake
 * creates on a persistent object. Requests are logged and forwarded with their script function.
 */
#include "platform/signin/login_manager.h"

#include "engine/log.h"
#include "engine/object.h"
#include "engine/scene_object.h"
#include "platform/log_privacy.h"

namespace shell {

void LoginManager::Awake() {
    // A live screen is kept, so a repeated Awake makes no second one.
    if (_loginUI.Get()) return;
    engine::SceneObject* ui = engine::SceneObject::Create(Aliyun::Login::AliyunLoginUI::kFullName);
    engine::Object::DontDestroyOnLoad(ui);
    _loginUI = ui->AddComponent<Aliyun::Login::AliyunLoginUI>();
}

void LoginManager::OneKeyLogin(bridge::LuaFunction luaFunction) {
    engine::Log::Info("LoginManager OneKeyLogin");
    if (auto* ui = _loginUI.Get()) ui->OneKeyLogin(std::move(luaFunction));
}

void LoginManager::SendVerifyCode(const std::string& number, bridge::LuaFunction luaFunction) {
    engine::Log::Info("LoginManager SendVerifyCode : " + LogPrivacy::Personal(number));
    // The screen gets the number unchanged; if the screen is gone, the request ends here and the
    // script function is not called.
    if (auto* ui = _loginUI.Get()) ui->GetSMSVerifyCode(number, std::move(luaFunction));
}

void LoginManager::OnOneKeyLoginSuccess(const std::string&) {
    engine::Log::Info("LoginManager.OnOneKeyLoginSuccess~~~~~~~~~~~~~~");
}

}  // namespace shell
