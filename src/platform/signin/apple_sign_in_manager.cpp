/*
 * Runs Sign in with Apple as an engine component and holds the resulting user id and identity
 * token in memory. Awake takes the device's service, Update drives it, and the callbacks given in
 * SignInWithApple store the result and clear isLogging, the flag the LogIn routine waits on.
 * Without a supported service the pointer stays null and both Update and SignInWithApple do
 * without it.
 */
#include "platform/signin/apple_sign_in_manager.h"

#include "device/apple_sign_in_service.h"
#include "engine/log.h"
#include "engine/object.h"
#include "engine/scene_object.h"
#include "platform/android_host.h"
#include "platform/log_privacy.h"

namespace shell {

namespace {

using Credential = device::AppleSignInService::Credential;

// Builds the log text for a credential. The identity token and authorization code appear only as
// byte counts, and email and full name go through LogPrivacy::Personal, so a new field of either
// sort needs the same handling.
std::string Summary(const Credential& c) {
    std::string s = "Apple User ID: " + c.user;
    switch (c.kind) {
        case Credential::Kind::AppleId: {
            s += "\nUser: " + c.user;
            s += "\nReal user status: " + std::to_string(c.realUserStatus);
            s += "\nState: " + c.state;
            s += "\nIdentity token: " + std::to_string(c.identityToken.size()) + " bytes";
            s += "\nAuthorization code: " + std::to_string(c.authorizationCode.size()) + " bytes";
            std::string scopes;
            // The separator is added only once something is in the list: scopes "a" and "b" give
            // "a, b".
            for (const auto& scope : c.authorizedScopes)
                scopes += (scopes.empty() ? "" : ", ") + scope;
            s += "\nAuthorized scopes: " + scopes;
            if (!c.email.empty()) s += "\nEmail: " + LogPrivacy::Personal(c.email);
            if (!c.fullName.empty()) s += "\nName: " + LogPrivacy::Personal(c.fullName);
            return s;
        }
        case Credential::Kind::Password:
            return s + "\nUsername: " + c.user;
        case Credential::Kind::Unknown:
            return s + "\nUnknown credentials for user " + c.user;
    }
    // Reached only when kind holds a value outside the three cases.
    return s;
}

}  // namespace

AppleSignInManager* AppleSignInManager::Instance() {
    if (AppleSignInManager* m = _instance.Get()) return m;
    engine::SceneObject* host = engine::SceneObject::Create("AppleSignInManager");
    engine::Object::DontDestroyOnLoad(host);
    _instance = host->AddComponent<AppleSignInManager>();
    return _instance.Get();
}

void AppleSignInManager::Awake() {
    if (device::Device* d = AndroidHost::Phone(); d && d->AppleSignIn().IsSupported())
        _appleAuthManager = &d->AppleSignIn();
}

void AppleSignInManager::Update() {
    if (_appleAuthManager) _appleAuthManager->Update();
}

// If the platform is unsupported, SignInWithApple returns without raising isLogging, so the
// routine ends at once unless the flag was already up.
engine::Routine AppleSignInManager::LogIn() {
    SignInWithApple();
    while (isLogging) co_await engine::NextFrame{};
}

void AppleSignInManager::SignInWithApple() {
    if (!_appleAuthManager) {
        engine::Log::Warning("Apple Sign In is not supported on this platform");
        return;
    }
    // Raised before the request, so that a callback run inside the call can still clear it.
    isLogging = true;
    // The callbacks can run after this component is gone, so they hold a handle and stop when it
    // yields null.
    engine::Handle<AppleSignInManager> self(this);
    _appleAuthManager->LoginWithAppleId(
        true, true, "", "",
        [self](const Credential* c) {
            AppleSignInManager* m = self.Get();
            if (!m) return;
            if (c) {
                m->_userId = c->user;
                if (c->kind == Credential::Kind::AppleId && !c->identityToken.empty())
                    m->_identityToken = c->identityToken;
                engine::Log::Info(Summary(*c));
            } else {
                // A null credential ends the wait as well, and leaves the stored id and token as
                // they were.
                engine::Log::Info("NO CREDENTIALS RECEIVED\nProbably credential status for " +
                                  m->_userId.value_or("") + "was Authorized");
            }
            m->isLogging = false;
        },
        [self](const device::AppleSignInService::Error& e) {
            AppleSignInManager* m = self.Get();
            if (!m) return;
            engine::Log::Warning("Sign in with Apple failed " + e.codeName + " " + e.description);
            m->isLogging = false;
        });
}

// Clears only the values held here; the service is not called.
void AppleSignInManager::LogOut() {
    _userId.reset();
    _identityToken.reset();
}

}  // namespace shell
