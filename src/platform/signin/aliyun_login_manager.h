#pragma once
// The phone-number sign-in's link to the host (com.game.Aliyun): set up once per process with
// the service's secret, the token request URL and the scene code, it hands the host two
// listener objects whose calls reach the current login service (the sign-in screen) on the
// main thread, and starts one-key sign-ins and SMS code requests.

#include <memory>
#include <string>

#include "base/handle.h"
#include "platform/signin/aliyun_login_listeners.h"
#include "platform/signin/i_login_service.h"

namespace shell {

class AliyunLoginManager {
  public:
    static inline bool isInit = false;

    static void Init(const std::string& AUTH_SECRET, const std::string& SMSTokenRequestUrl,
                     const std::string& SCENE_CODE);
    static void OneKeyLogin();
    static void GetSMSVerifyCode(int countryCode, const std::string& phoneNumber);
    // The service that receives the results; a component is forgotten once destroyed.
    static void OnLoginUIShow(Aliyun::Login::ILoginService* loginService);
    static void OnLoginUIHide();
    // The current login service (mLoginService), or nullptr.
    static Aliyun::Login::ILoginService* LoginService();

  private:
    static inline Aliyun::Login::ILoginService* mLoginService = nullptr;
    static inline std::shared_ptr<base::HandleState> mLoginServiceLife;
    static inline std::unique_ptr<AliyunOneKeyLoginListener> oneKeyListener_;
    static inline std::unique_ptr<AliyunSMSLoginListener> smsListener_;
};

}  // namespace shell
