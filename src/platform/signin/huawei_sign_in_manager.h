#pragma once
// The scripts' entry to the phone maker's account sign-in (HMSAccountManager).

#include <string>

#include "engine/routine.h"

namespace shell {

class HuaweiSignInManager {
  public:
    // Signs in and waits, a check per frame, while the sign-in runs.
    static engine::Routine LogIn();
    static void LogOut();
    static bool HasLogined();
    // The signed-in account's user id and access token; throw without a signed-in account.
    static std::string UserId();
    static std::string TokenString();
};

}  // namespace shell
