#pragma once
// The social network's SDK for the scripts: start-up initialisation, log-in (one request at a
// time) and log-out, the signed-in state and access token, and the app events (purchases,
// custom events, levels reached).

#include <cstdint>
#include <memory>
#include <string>

#include "base/json.h"
#include "platform/signin/login_fb_request.h"

namespace shell {

class FacebookManager {
  public:
    // The running or last log-in.
    static inline std::shared_ptr<LoginFBRequest> currentLoginRequest;

    // Initialises the SDK (or reports the app activated when it already is); while the SDK
    // hides the game the time scale is 0.
    static void FBInit();
    // The running request when there is one, else a new, started one.
    static std::shared_ptr<LoginFBRequest> LoginFB();
    static void LogoutFB();
    static bool FBLoggedIn();
    static std::string UserID();
    // The access token; it never reaches the log.
    static std::string TokenString();

    // A purchase of `price` in USD, without parameters.
    static void LogPurchase(float price);
    // The app event with no value to sum and the given parameters (a JSON object).
    static void TrackEvent(const std::string& eventName, const base::Json& param);
    static void TrackLevelAchievedEvent(const std::string& eventName, std::int32_t level);
};

}  // namespace shell
