/*
 * Answers Apple log-ins in two stages. LoginWithAppleId takes the next scripted outcome and has
 * Device::Deliver run the first stage on the host thread, where the answer is journalled and
 * turned into a ready-to-run closure in arrived_. Update is the second stage: it empties that
 * queue and runs the closures on its caller's thread, so without calls to Update no callback runs.
 * The mutex guards arrived_, which both threads touch.
 */
#include "device/apple_sign_in_service.h"

#include "device/device.h"

namespace device {

AppleSignInService::AppleSignInService(Device& device)
    : device_(device),
      login_(device.Profile().Service("appleSignIn").Script("login")),
      supported_(device.Profile()
                     .Service("appleSignIn")
                     .Bool("supported", device.GetPlatform() == engine::Platform::IOS)) {}

bool AppleSignInService::IsSupported() const {
    return supported_;
}

void AppleSignInService::LoginWithAppleId(bool fullName, bool email, const std::string& nonce,
                                          const std::string& state, Success onSuccess,
                                          Failure onError) {
    device_.Record("sdk", kClass, "LoginWithAppleId",
                   base::Json::array({fullName, email, nonce, state}));
    // The outcome is drawn at the call and not on the host thread, so scripted steps match the
    // order of the calls even when their delays differ.
    const ServiceAnswer a = login_.Next();
    device_.Deliver(
        a, AnswerThread::Host,
        [this, a, fullName, email, state, onSuccess = std::move(onSuccess),
         onError = std::move(onError)] {
            device_.Record("answer", kClass, "LoginWithAppleId", base::Json::array(), a.ToJson());
            std::function<void()> deliver;
            if (a.Is(Outcome::Success)) {
                const std::string kind = a.Value("kind", "appleId");
                // Shared ownership keeps the closure copyable, as std::function requires, and
                // keeps the credential alive until the callback has run.
                auto c = std::make_shared<Credential>();
                c->user = a.Value("user", "001234.0a1b2c3d4e5f.0001");
                // Echoes the state of the request unless the profile scripts another one.
                c->state = a.Value("state", state);
                if (kind == "password") {
                    c->kind = Credential::Kind::Password;
                    c->password = a.Value("password", "password");
                } else if (kind == "unknown") {
                    c->kind = Credential::Kind::Unknown;
                } else {
                    c->identityToken =
                        a.Value("identityToken", "eyJraWQiOiJzdGFuZC1pbiJ9.e30.c2ln");
                    c->authorizationCode = a.Value("authorizationCode", "c0de.0.standin");
                    c->realUserStatus = static_cast<int>(a.Number("realUserStatus", 2));
                    // Email and name are filled in, and their scopes listed, only when the caller
                    // asked for them, even if the profile scripts values for both.
                    if (email) {
                        c->email = a.Value("email", "");
                        c->authorizedScopes.push_back("email");
                    }
                    if (fullName) {
                        c->fullName = a.Value("fullName", "");
                        c->authorizedScopes.push_back("fullName");
                    }
                }
                // Kind "none" has gone through the Apple ID branch above, but the callback gets
                // null in place of that credential.
                const bool none = kind == "none";
                deliver = [c, none, onSuccess] {
                    if (onSuccess) onSuccess(none ? nullptr : c.get());
                };
            } else {
                Error e;
                // A cancel reports "Canceled" whatever "codeName" the profile holds, while a
                // scripted message replaces the default description in both cases.
                e.codeName = a.Is(Outcome::Cancel) ? "Canceled" : a.Value("codeName", "Failed");
                e.description = a.message.empty() ? (a.Is(Outcome::Cancel)
                                                         ? "The user canceled the authorization."
                                                         : "The authorization failed.")
                                                  : a.message;
                deliver = [e, onError] {
                    if (onError) onError(e);
                };
            }
            std::lock_guard lock(mutex_);
            arrived_.push_back(std::move(deliver));
        },
        kClass, "LoginWithAppleId");
}

void AppleSignInService::Update() {
    // Swapping the queue out lets the callbacks run without the lock, so one of them may start
    // another log-in or call Update. Answers that arrive meanwhile wait for the next Update.
    std::vector<std::function<void()>> due;
    {
        std::lock_guard lock(mutex_);
        due.swap(arrived_);
    }
    for (auto& f : due) f();
}

}  // namespace device
