#pragma once
// The waitable sign-in with the social network: KeepWaiting() is true while the log-in runs.
// The SDK's answer (or its absence when the SDK is not initialised) ends it; a request whose
// answer never comes keeps waiting until the scripts clear isLogging, after which
// FacebookManager.LoginFB starts a new one.

#include <memory>
#include <string>

namespace shell {

class LoginFBRequest : public std::enable_shared_from_this<LoginFBRequest> {
  public:
    bool KeepWaiting() const { return isLogging; }
    const std::string& Current() const { return loginResult; }
    void Reset() {}

    // Marks the request running and asks the social SDK to log in with "public_profile" (the
    // request is held by a shared_ptr; the answer finds it through a weak one).
    void Start();

    bool isLogging = false;
    // Never filled; Current yields it.
    std::string loginResult;
};

}  // namespace shell
