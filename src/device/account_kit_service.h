#pragma once
// The account kit of the phone maker's mobile services on the stand-in phone: an account
// service made from authorisation parameters, interactive sign-in and sign-out. The sign-in's
// answer comes on the device's "host" thread, as the kit's task listeners are called on a
// thread of their own. The profile's "accountKit" key scripts the sign-in ("signIn": success
// with "openId", "unionId", "displayName", "email", "accessToken", "idToken"; the player
// cancelling; a failure with its code and message).

#include <functional>
#include <mutex>
#include <string>

#include "device/service_answer.h"

namespace device {

class Device;

class AccountKitService {
  public:
    struct AuthParams {
        bool idToken = false;
        bool accessToken = false;
    };
    struct Account {
        std::string openId;
        std::string unionId;
        std::string displayName;
        std::string email;
        std::string accessToken;
        std::string idToken;
    };
    using Success = std::function<void(const Account& account)>;
    using Failure =
        std::function<void(const std::string& causeMessage, const std::string& exceptionMessage)>;

    static constexpr const char* kClass = "AccountKit";

    explicit AccountKitService(Device& device);

    // The text form of the default authorisation parameters and of a service made from them.
    std::string DefaultAuthParams() const;
    std::string CreateService(const AuthParams& params);
    void StartSignIn(Success onSuccess, Failure onFailure);
    void SignOut();

  private:
    Device& device_;
    AnswerScript signIn_;
};

}  // namespace device
