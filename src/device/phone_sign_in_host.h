#pragma once
// The host's phone-number sign-in (com.game.Aliyun.OneButtonLogin and SMSLogin) on the
// stand-in phone: init keeps the listener object the app hands over, and the answers are calls
// of that listener's methods, made from the device's "host" thread as the carrier SDK calls
// its Java listeners. The profile's "phoneSignIn" key scripts "oneKey" (success: OnLoginSuccess
// with "token"; cancel, and a failure, the player or the SDK switching to another method:
// OnSwitchMethod) and "sms" (success: OnGetVerifyCode with "token"; cancel and failure: no
// call, as the SDK reports nothing then).

#include <mutex>
#include <optional>
#include <string>

#include "device/host_value.h"
#include "device/service_answer.h"

namespace device {

class Device;

class PhoneSignInHost {
  public:
    explicit PhoneSignInHost(Device& device);

    void InitOneKey(const HostObject& listener, const std::string& authSecret);
    void StartLogin();
    void InitSms(const HostObject& listener, const std::string& tokenUrl,
                 const std::string& sceneCode);
    void SendVerifyMsg(int countryCode, const std::string& phoneNumber);

  private:
    Device& device_;
    AnswerScript oneKey_;
    AnswerScript sms_;
    std::mutex mutex_;
    std::optional<HostObject> oneKeyListener_;
    std::optional<HostObject> smsListener_;
};

}  // namespace device
