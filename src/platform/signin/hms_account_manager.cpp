/*
 * Keeps the sign-in state on the main thread while the account kit does the work. The constructor
 * fetches the service text once. SignIn raises isLogging and hands the kit two callbacks;
 * whichever answers is posted to the main thread, where it updates HuaweiId, runs the matching
 * callback and lowers isLogging last. SignOut drops the account and leaves isLogging alone.
 */
#include "platform/signin/hms_account_manager.h"

#include "engine/log.h"
#include "platform/android_host.h"

namespace shell {

HMSAccountManager& HMSAccountManager::Instance() {
    static HMSAccountManager instance;
    return instance;
}

HMSAccountManager::HMSAccountManager() {
    engine::Log::Info("[HMSAccountManager]: AWAKE AUTHSERVICE");
    engine::Log::Info("[HMS]: GET AUTH");
    device::Device* d = AndroidHost::Phone();
    // Without a device the parameters are empty text and authService stays empty, but the
    // singleton is still made.
    const std::string params =
        d ? d->AccountKit().DefaultAuthParams() + " + idtoken + accesstoken" : std::string();
    engine::Log::Info("[HMS]: AUTHPARAMS AUTHSERVICE" + params);
    if (d) authService = d->AccountKit().CreateService({true, true});
    engine::Log::Info("[HMS]: RESULT AUTHSERVICE" + authService);
}

void HMSAccountManager::SignIn() {
    engine::Log::Info("[HMSAccountManager]: Sign in " + authService);
    isLogging = true;
    device::Device* d = AndroidHost::Phone();
    // Shared by the no-device path and the kit's failure answer. It also forgets an earlier
    // account, so a failed repeat sign-in leaves nobody signed in.
    auto failed = [this](const std::string& cause, const std::string& exception) {
        HuaweiId.reset();
        engine::Log::Error("[HMSAccountManager]: Sign in failed. CauseMessage: " + cause +
                           ", ExceptionMessage: " + exception);
        if (OnSignInFailed) OnSignInFailed(cause);
        isLogging = false;
    };
    if (!d) {
        failed("no account kit on this device", "");
        return;
    }
    // The manager lives for the whole run, so the answers may refer to it.
    d->AccountKit().StartSignIn(
        [this](const Account& account) {
            AndroidHost::RunOnMainThread([this, account] {
                HuaweiId = account;
                if (OnSignInSuccess) OnSignInSuccess(account);
                // Lowered after HuaweiId is set, so a routine waiting on isLogging finds the
                // account in place.
                isLogging = false;
            });
        },
        [failed](const std::string& cause, const std::string& exception) {
            AndroidHost::RunOnMainThread([failed, cause, exception] { failed(cause, exception); });
        });
}

void HMSAccountManager::SignOut() {
    if (device::Device* d = AndroidHost::Phone()) d->AccountKit().SignOut();
    HuaweiId.reset();
}

}  // namespace shell
