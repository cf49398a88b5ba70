#include "device/social_service.h"

#include "device/device.h"

namespace device {

SocialService::SocialService(Device& device)
    : device_(device),
      init_(device.Profile().Service("social").Script("init")),
      login_(device.Profile().Service("social").Script("login")) {}

bool SocialService::IsInitialized() const {
    std::lock_guard lock(mutex_);
    return initialized_;
}

void SocialService::Init(std::function<void()> onInitComplete,
                         std::function<void(bool isGameShown)> onHideUnity) {
    device_.Record("sdk", kClass, "Init");
    {
        std::lock_guard lock(mutex_);
        onHideUnity_ = std::move(onHideUnity);
    }
    const ServiceAnswer a = init_.Next();
    device_.Deliver(
        a, AnswerThread::Main,
        [this, a, done = std::move(onInitComplete)] {
            {
                std::lock_guard lock(mutex_);
                initialized_ = a.Is(Outcome::Success);
            }
            device_.Record("answer", kClass, "Init", base::Json::array(), a.ToJson());
            if (done) done();
        },
        kClass, "Init");
}

void SocialService::ActivateApp() {
    device_.Record("sdk", kClass, "ActivateApp");
}

void SocialService::LogInWithReadPermissions(const std::vector<std::string>& permissions,
                                             std::function<void(const LoginResult&)> done) {
    device_.Record("sdk", kClass, "LogInWithReadPermissions",
                   base::Json::array({base::Json(permissions)}));
    const ServiceAnswer a = login_.Next();
    std::function<void(bool)> hide;
    {
        std::lock_guard lock(mutex_);
        hide = onHideUnity_;
    }
    // The log-in dialog covers the game until the answer.
    const bool hides = a.Flag("hidesGame", false) && !a.Is(Outcome::None);
    if (hides && hide) hide(false);
    device_.Deliver(
        a, AnswerThread::Main,
        [this, a, hides, hide, done = std::move(done)] {
            LoginResult r;
            if (a.Is(Outcome::Success)) {
                std::lock_guard lock(mutex_);
                token_ = AccessToken{a.Value("userId", "10000000000001"),
                                     a.Value("token", "EAAstandintoken0001")};
                r.rawResult = R"({"granted_permissions":"public_profile"})";
            } else if (a.Is(Outcome::Cancel)) {
                r.cancelled = true;
                r.rawResult = R"({"cancelled":true})";
            } else {
                r.error = a.message.empty() ? "login failed" : a.message;
                r.rawResult = base::DumpJson(base::Json{{"error", r.error}});
            }
            device_.Record("answer", kClass, "LogInWithReadPermissions", base::Json::array(),
                           a.ToJson());
            if (hides && hide) hide(true);
            if (done) done(r);
        },
        kClass, "LogInWithReadPermissions");
}

void SocialService::LogOut() {
    device_.Record("sdk", kClass, "LogOut");
    std::lock_guard lock(mutex_);
    token_.reset();
}

bool SocialService::IsLoggedIn() const {
    std::lock_guard lock(mutex_);
    return token_.has_value();
}

std::optional<SocialService::AccessToken> SocialService::CurrentAccessToken() const {
    std::lock_guard lock(mutex_);
    return token_;
}

void SocialService::LogPurchase(double amount, const std::string& currency,
                                const base::Json& parameters) {
    device_.Record("sdk", kClass, "LogPurchase", base::Json::array({amount, currency, parameters}));
}

void SocialService::LogAppEvent(const std::string& name, std::optional<double> valueToSum,
                                const base::Json& parameters) {
    device_.Record(
        "sdk", kClass, "LogAppEvent",
        base::Json::array({name, valueToSum ? base::Json(*valueToSum) : base::Json(), parameters}));
}

}  // namespace device
