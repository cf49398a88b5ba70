#pragma once
// The phone-number sign-in's singleton ("Singleton-LoginManager"): made on first use, it
// makes the sign-in screen logic on its own scene object "Aliyun.Login.AliyunLoginUI" and
// passes the scripts' requests to it.

#include <string>

#include "bridge/lua_function.h"
#include "engine/class_description.h"
#include "engine/handle.h"
#include "platform/component_singleton.h"
#include "platform/signin/aliyun_login_ui.h"

namespace shell {

class LoginManager : public ComponentSingleton<LoginManager> {
  public:
    template <class D>
    static void Describe(D& d) {
        d.Name("LoginManager").Base(engine::kClass<engine::Behaviour>);
    }

    void Awake() override;

    void OneKeyLogin(bridge::LuaFunction luaFunction);
    void SendVerifyCode(const std::string& number, bridge::LuaFunction luaFunction);
    void OnOneKeyLoginSuccess(const std::string& token);

    Aliyun::Login::AliyunLoginUI* LoginUI() const { return _loginUI.Get(); }

  private:
    engine::Handle<Aliyun::Login::AliyunLoginUI> _loginUI;
};

}  // namespace shell
