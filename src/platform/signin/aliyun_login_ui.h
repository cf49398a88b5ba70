#pragma once
// The phone-number sign-in screen's logic: it sets the host's sign-in up when created,
// keeps the scripts' result functions of the pending one-key sign-in and SMS code request,
// and spaces SMS code requests at least 1 s of real time apart. A new request replaces the
// pending function; a result with no function pending is dropped. A one-key sign-in or SMS
// request whose answer never comes can simply be asked again (the SMS request after the
// second has passed); the later answer goes to the latest function.

#include <string>

#include "bridge/lua_function.h"
#include "engine/behaviour.h"
#include "engine/class_description.h"
#include "engine/handle.h"
#include "engine/scene_object.h"
#include "platform/signin/i_login_service.h"

namespace shell::Aliyun::Login {

class AliyunLoginUI : public engine::Behaviour, public ILoginService {
  public:
    // The scene object's name: the class's full name.
    static constexpr const char* kFullName = "Aliyun.Login.AliyunLoginUI";
    static constexpr double REQUEST_VERIFY_CODE_INTERVAL = 1.0;
    // Real time since start-up of the last accepted SMS code request.
    static inline double sLastRequestVerifyCodeTimestamp = -1;

    template <class D>
    static void Describe(D& d) {
        d.Name("AliyunLoginUI").Base(engine::kClass<engine::Behaviour>);
        d.Field("SMSLoginPanel", &AliyunLoginUI::SMSLoginPanel);
        d.Field("SMSPhoneNumber", &AliyunLoginUI::SMSPhoneNumber);
        d.Field("SMSVerifyCode", &AliyunLoginUI::SMSVerifyCode);
        d.Field("SMSToken", &AliyunLoginUI::SMSToken);
        d.Field("smsToken", &AliyunLoginUI::smsToken, engine::kScriptOnly);
    }

    void Awake() override;

    void OneKeyLogin(bridge::LuaFunction luaFunction);
    void GetSMSVerifyCode(const std::string& number, bridge::LuaFunction luaFunction);
    void OnOneKeyLoginSuccess(const std::string& token) override;
    void OnSMSGetVerifyCodeSuccess(const std::string& smsToken) override;
    void OnSwitchMethod() override;
    // The player goes on with SMS sign-in: the screen's own object goes.
    void SMSLogin();

    engine::Handle<engine::SceneObject> SMSLoginPanel;
    // The SMS panel's input fields, declared for the screen.
    engine::Handle<engine::SceneObject> SMSPhoneNumber;
    engine::Handle<engine::SceneObject> SMSVerifyCode;
    std::string SMSToken;
    std::string smsToken;

  private:
    bridge::LuaFunction _onLoginFinished;
    bridge::LuaFunction _onSMSGetFinished;
};

}  // namespace shell::Aliyun::Login
