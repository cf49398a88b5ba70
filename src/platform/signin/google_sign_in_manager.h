#pragma once
// Google sign-in through the Android host (GPlusHelper): the scripts run LoginGoogle and read
// LoggedIn, userId and TokenString once it ends. The host answers with the host message
// OnGPlusSignIn, which the platform utilities hand to LoginCallBack. An answer that is not the
// JSON expected ends the wait as a failed sign-in (one error line); an answer that never comes
// keeps the routine waiting until the scripts clear isLogging or call LoginGoogle again (the
// next answer ends every waiting routine).

#include <string>

#include "engine/routine.h"

namespace shell {

class GoogleSignInManager {
  public:
    static inline bool LoggedIn = false;
    static inline std::string userId;
    static inline std::string tokenString;
    static inline bool isLogging = false;

    // The OAuth client id used on iOS and its reversed URL-scheme form (settings of the
    // package: "sdkKeys.googleIosClientId").
    static std::string IOS_CLIENT_ID();
    static std::string IOS_REVERSED_CLIENT_ID();

    static const std::string& TokenString() { return tokenString; }

    // Marks the sign-in running, asks the host (Android) and waits, a check per frame, while
    // isLogging is true.
    static engine::Routine LoginGoogle();
    static bool hasLogined();
    // Android: the host's logout; everywhere: "G_LOGIN_INFO" in the settings store becomes "".
    static void LogoutGoogle();
    // The host's answer: {"isSuccess": true, "idToken": ..., "gPlusId": ...} or a failure.
    static void LoginCallBack(const std::string& jsonStr);
    static void LogoutCallBack() { InitData(); }
    static void InitData();
};

}  // namespace shell
