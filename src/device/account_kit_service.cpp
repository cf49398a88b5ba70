/*
 * Plays the account kit's calls from the device profile. Each request is recorded on the device
 * under kClass; a sign-in also takes its scripted answer, which is delivered on the host thread,
 * recorded there and turned into one of the two callbacks. The parameters given to CreateService
 * shape only its record and the returned text, and the sign-in does not consult them.
 */
#include "device/account_kit_service.h"

#include "device/device.h"

namespace device {

AccountKitService::AccountKitService(Device& device)
    : device_(device), signIn_(device.Profile().Service("accountKit").Script("signIn")) {}

std::string AccountKitService::DefaultAuthParams() const {
    return "AccountAuthParams{scopes=[openid, profile]}";
}

// With only idToken set the text is "AccountAuthService{scopes=[openid, profile, idtoken]}".
std::string AccountKitService::CreateService(const AuthParams& params) {
    std::string scopes = "openid, profile";
    if (params.idToken) scopes += ", idtoken";
    if (params.accessToken) scopes += ", accesstoken";
    device_.Record("sdk", kClass, "CreateService",
                   base::Json::array({params.idToken, params.accessToken}));
    return "AccountAuthService{scopes=[" + scopes + "]}";
}

void AccountKitService::StartSignIn(Success onSuccess, Failure onFailure) {
    device_.Record("sdk", kClass, "StartSignIn");
    // The answer is fixed at the time of the call and copied into the delivery, while the
    // callbacks are moved into it. The lambda also holds this, so the service must outlive any
    // pending answer.
    const ServiceAnswer a = signIn_.Next();
    device_.Deliver(
        a, AnswerThread::Host,
        [this, a, onSuccess = std::move(onSuccess), onFailure = std::move(onFailure)] {
            device_.Record("answer", kClass, "StartSignIn", base::Json::array(), a.ToJson());
            if (a.Is(Outcome::Success)) {
                Account acc;
                acc.openId = a.Value("openId", "MDFAMTAwMDAwMDAx");
                acc.unionId = a.Value("unionId", "MDFAMTAwMDAwMDAxVW5pb24");
                acc.displayName = a.Value("displayName", "");
                acc.email = a.Value("email", "");
                acc.accessToken = a.Value("accessToken", "CgB6e3x9standinaccesstoken");
                acc.idToken = a.Value("idToken", "eyJhbGciOiJQUzI1NiJ9.e30.standin");
                if (onSuccess) onSuccess(acc);
                return;
            }
            const bool cancelled = a.Is(Outcome::Cancel);
            // A code of 0 counts as not given and is replaced by 2012 for a cancel or 2005
            // otherwise. A failure without code or message thus reports the cause "sign in failed"
            // and an exception text ending in "2005: sign in failed".
            const std::int64_t code = a.code ? a.code : (cancelled ? 2012 : 2005);
            const std::string cause = a.message.empty()
                                          ? (cancelled ? "sign in cancelled" : "sign in failed")
                                          : a.message;
            if (onFailure)
                onFailure(cause, "com.huawei.hms.common.ApiException: " + std::to_string(code) +
                                     ": " + cause);
        },
        kClass, "StartSignIn");
}

// Leaves only a record: no callback follows, and no state here changes.
void AccountKitService::SignOut() {
    device_.Record("sdk", kClass, "SignOut");
}

}  // namespace device
