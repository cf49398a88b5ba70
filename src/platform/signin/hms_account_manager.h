#pragma once
// The phone maker's account kit for the scripts: the account service made with ID-token and
// access-token requests, interactive sign-in and sign-out, and the signed-in account. The kit
// answers on a thread of its own; the answer is taken to the main thread before it touches
// anything. A sign-in whose answer never comes leaves isLogging true until the scripts clear
// it; SignIn may be called again meanwhile.

#include <functional>
#include <optional>
#include <string>

#include "base/handle.h"
#include "device/account_kit_service.h"

namespace shell {

class HMSAccountManager : public base::HandleTarget {
  public:
    using Account = device::AccountKitService::Account;

    static HMSAccountManager& Instance();

    bool IsSignedIn() const { return HuaweiId.has_value(); }
    void SignIn();
    void SignOut();

    // The SDK's account service, as its text.
    std::string authService;
    std::optional<Account> HuaweiId;
    bool isLogging = false;
    std::function<void(const Account&)> OnSignInSuccess;
    std::function<void(const std::string& causeMessage)> OnSignInFailed;

  private:
    HMSAccountManager();
};

}  // namespace shell
