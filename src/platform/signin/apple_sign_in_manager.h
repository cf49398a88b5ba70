#pragma once
// Sign in with Apple: a component on its own scene object "AppleSignInManager", kept across
// scene loads and made on first access of Instance. Where the platform supports it, the SDK's
// authentication manager is kept and its pending callbacks are processed in the per-frame
// update, so the answers reach the shell on the main thread. LogIn waits while isLogging is
// true; a sign-in whose answer never comes keeps it waiting until the scripts clear
// isLogging, after which LogIn asks again.

#include <optional>
#include <string>

#include "engine/behaviour.h"
#include "engine/class_description.h"
#include "engine/handle.h"
#include "engine/routine.h"

namespace device {
class AppleSignInService;
}

namespace shell {

class AppleSignInManager : public engine::Behaviour {
  public:
    template <class D>
    static void Describe(D& d) {
        d.Name("AppleSignInManager").Base(engine::kClass<engine::Behaviour>);
        d.Field("isLogging", &AppleSignInManager::isLogging, engine::kScriptOnly);
    }

    // The instance, made on first access.
    static AppleSignInManager* Instance();

    engine::Routine LogIn();
    void SignInWithApple();
    void LogOut();
    const std::optional<std::string>& UserId() const { return _userId; }
    const std::optional<std::string>& IdentityToken() const { return _identityToken; }

    void Awake() override;
    void Update() override;

    bool isLogging = false;

  private:
    static inline engine::Handle<AppleSignInManager> _instance;
    device::AppleSignInService* _appleAuthManager = nullptr;
    std::optional<std::string> _userId;
    std::optional<std::string> _identityToken;
};

}  // namespace shell
