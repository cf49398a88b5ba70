#pragma once
// Sign in with Apple on the stand-in phone. The answer to a log-in arrives on a device thread
// ("host"), as the real SDK's arrives off the game's thread, and waits in the SDK's queue until the
// app's per-frame Update hands it over on the app's thread. The profile's "appleSignIn" key says
// whether the platform supports it ("supported", default: only on iOS) and scripts the log-in
// ("login": success with the credential's "user", "identityToken", "authorizationCode", "email",
// "fullName", "realUserStatus", "state" and "kind" ("appleId", "password" or "none" for no
// credential); the player cancelling ("Canceled"); a failure with "codeName" and its message).

#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "device/service_answer.h"

namespace device {

class Device;

class AppleSignInService {
  public:
    struct Credential {
        enum class Kind { AppleId, Password, Unknown };
        Kind kind = Kind::AppleId;
        std::string user;
        std::string identityToken;  // the token's bytes
        std::string authorizationCode;
        std::string state;
        std::string email;
        std::string fullName;
        std::string password;
        int realUserStatus = 0;  // 0 unsupported, 1 unknown, 2 likely real
        std::vector<std::string> authorizedScopes;
    };
    struct Error {
        std::string codeName;  // "Canceled", "Failed", "InvalidResponse", "NotHandled", "Unknown"
        std::string description;
    };
    // `credential` is null when the SDK answers without one.
    using Success = std::function<void(const Credential* credential)>;
    using Failure = std::function<void(const Error& error)>;

    static constexpr const char* kClass = "AppleSignIn";

    explicit AppleSignInService(Device& device);

    bool IsSupported() const;
    void LoginWithAppleId(bool fullName, bool email, const std::string& nonce,
                          const std::string& state, Success onSuccess, Failure onError);
    // Runs the answers that have arrived, on the calling thread.
    void Update();

  private:
    Device& device_;
    AnswerScript login_;
    bool supported_;
    std::mutex mutex_;
    std::vector<std::function<void()>> arrived_;
};

}  // namespace device
