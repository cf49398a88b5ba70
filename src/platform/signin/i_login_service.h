#pragma once
// The receiver of the phone-number sign-in's results (the sign-in screen).

#include <string>

namespace shell::Aliyun::Login {

class ILoginService {
  public:
    virtual ~ILoginService() = default;
    virtual void OnSwitchMethod() = 0;
    virtual void OnOneKeyLoginSuccess(const std::string& token) = 0;
    virtual void OnSMSGetVerifyCodeSuccess(const std::string& smsToken) = 0;
};

}  // namespace shell::Aliyun::Login
