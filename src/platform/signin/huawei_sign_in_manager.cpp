/*
 * A static front that holds no state: each call reads or drives the HMSAccountManager singleton.
 */
#include "platform/signin/huawei_sign_in_manager.h"

#include <stdexcept>

#include "platform/signin/hms_account_manager.h"

namespace shell {

namespace {

// The reference points into the singleton's optional and ends with the next sign-out or failed
// sign-in, so the callers copy one string out at once.
const HMSAccountManager::Account& SignedIn(const char* what) {
    const auto& id = HMSAccountManager::Instance().HuaweiId;
    if (!id)
        throw std::runtime_error(std::string("HuaweiSignInManager.") + what +
                                 ": no account is signed in");
    return *id;
}

}  // namespace

engine::Routine HuaweiSignInManager::LogIn() {
    HMSAccountManager& m = HMSAccountManager::Instance();
    // Without a device SignIn has already lowered isLogging on return, so the loop ends without
    // waiting a frame.
    m.SignIn();
    while (m.isLogging) co_await engine::NextFrame{};
}

void HuaweiSignInManager::LogOut() {
    HMSAccountManager::Instance().SignOut();
}

bool HuaweiSignInManager::HasLogined() {
    return HMSAccountManager::Instance().HuaweiId.has_value();
}

std::string HuaweiSignInManager::UserId() {
    return SignedIn("UserId").openId;
}

std::string HuaweiSignInManager::TokenString() {
    return SignedIn("TokenString").accessToken;
}

}  // namespace shell
