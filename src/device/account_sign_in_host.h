#pragma once
// The host's Google account sign-in (com.game.framework.GPlusHelper) on the stand-in phone:
// login answers with the host message OnGPlusSignIn, a JSON object carrying "isSuccess",
// "idToken" and "gPlusId", sent from the device's "host" thread to the scene object that
// carries the platform utilities; logout answers with OnGPlusSignOut. The profile's
// "accountSignIn" key scripts "login" (success with "idToken" and "gPlusId"; cancel; a failure
// with code and message; "text" sends a message text of its own), names the receiving scene
// object ("receiver", default "PlatformUtils") and whether the player starts signed in
// ("signedIn").

#include <mutex>
#include <string>

#include "device/service_answer.h"

namespace device {

class Device;

class AccountSignInHost {
  public:
    static constexpr const char* kReceiver = "PlatformUtils";

    explicit AccountSignInHost(Device& device);

    void Login();
    void Logout();
    bool HasLogined() const;
    const std::string& Receiver() const { return receiver_; }

  private:
    Device& device_;
    AnswerScript login_;
    std::string receiver_;
    mutable std::mutex mutex_;
    bool signedIn_;
};

}  // namespace device
