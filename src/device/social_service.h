#pragma once
// The social network's SDK on the stand-in phone: its initialisation, app activation, log-in
// with read permissions and its access token, log-out, and app events (purchases and custom
// events). The profile's "social" key scripts the initialisation ("init": a failure leaves the
// SDK uninitialised) and the log-in ("login": success with "userId" and "token", the player
// cancelling, a failure with its message; "hidesGame": true hides the game while the log-in
// dialog shows). Answers come on the main thread, as the SDK delivers them there.

#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "base/json.h"
#include "device/service_answer.h"

namespace device {

class Device;

class SocialService {
  public:
    struct LoginResult {
        bool cancelled = false;
        std::string error;  // empty unless the log-in failed
        std::string rawResult;
    };
    struct AccessToken {
        std::string userId;
        std::string tokenString;
    };

    static constexpr const char* kClass = "Social";

    explicit SocialService(Device& device);

    bool IsInitialized() const;
    // `onInitComplete` runs when the initialisation has finished (successfully or not);
    // `onHideUnity` whenever the SDK hides (false) or shows again (true) the game.
    void Init(std::function<void()> onInitComplete,
              std::function<void(bool isGameShown)> onHideUnity);
    void ActivateApp();
    void LogInWithReadPermissions(const std::vector<std::string>& permissions,
                                  std::function<void(const LoginResult&)> done);
    void LogOut();
    bool IsLoggedIn() const;
    std::optional<AccessToken> CurrentAccessToken() const;
    void LogPurchase(double amount, const std::string& currency, const base::Json& parameters);
    void LogAppEvent(const std::string& name, std::optional<double> valueToSum,
                     const base::Json& parameters);

  private:
    Device& device_;
    AnswerScript init_;
    AnswerScript login_;
    mutable std::mutex mutex_;
    bool initialized_ = false;
    std::optional<AccessToken> token_;
    std::function<void(bool)> onHideUnity_;
};

}  // namespace device
