/*
 * Wraps the device's social service in static calls for log-in, account data and app events. The
 * service is fetched anew through Social() each time, so without a device the calls do nothing or
 * return false or an empty string. LoginFB hands out a shared request whose isLogging flag falls
 * when the log-in ends. FBInit has to have succeeded by then, because Start gives up at once on an
 * uninitialised service.
 */
#include "platform/signin/facebook_manager.h"

#include "device/social_service.h"
#include "engine/log.h"
#include "engine/time.h"
#include "platform/android_host.h"

namespace shell {

namespace {

device::SocialService* Social() {
    device::Device* d = AndroidHost::Phone();
    return d ? &d->Social() : nullptr;
}

}  // namespace

void LoginFBRequest::Start() {
    isLogging = true;
    device::SocialService* social = Social();
    if (!social || !social->IsInitialized()) {
        isLogging = false;
        return;
    }
    // A weak pointer keeps the pending callback from extending the request's life. The request
    // must be owned by a shared_ptr, as LoginFB makes it: otherwise this pointer is empty and the
    // callback could not clear isLogging.
    std::weak_ptr<LoginFBRequest> self = weak_from_this();
    social->LogInWithReadPermissions(
        {"public_profile"}, [self](const device::SocialService::LoginResult& result) {
            // The wait ends for any result; whether the log-in worked is then read from the
            // service, and the result supplies only the error text.
            if (auto r = self.lock()) r->isLogging = false;
            device::SocialService* s = Social();
            if (s && s->IsLoggedIn())
                engine::Log::Info("FacebookLogin Success");
            else
                engine::Log::Error("Facebook Login Error: " + result.error);
        });
}

void FacebookManager::FBInit() {
    device::SocialService* social = Social();
    if (!social) return;
    if (social->IsInitialized()) {
        social->ActivateApp();
        return;
    }
    // The first callback does the activation that the early return above does for a service
    // already set up, so both successful paths end in ActivateApp.
    social->Init(
        [] {
            device::SocialService* s = Social();
            if (s && s->IsInitialized())
                s->ActivateApp();
            else
                engine::Log::Info("Failed to Initialize the Facebook SDK");
        },
        [](bool isGameShown) { engine::Time::SetTimeScale(isGameShown ? 1 : 0); });
}

std::shared_ptr<LoginFBRequest> FacebookManager::LoginFB() {
    // Callers that arrive during a log-in share its request, so the SDK is not asked twice. A
    // finished request is replaced, not restarted, so whoever still holds it keeps seeing it as
    // ended.
    if (currentLoginRequest && currentLoginRequest->isLogging) return currentLoginRequest;
    currentLoginRequest = std::make_shared<LoginFBRequest>();
    currentLoginRequest->Start();
    return currentLoginRequest;
}

void FacebookManager::LogoutFB() {
    if (device::SocialService* s = Social()) s->LogOut();
}

bool FacebookManager::FBLoggedIn() {
    device::SocialService* s = Social();
    return s && s->IsLoggedIn();
}

std::string FacebookManager::UserID() {
    device::SocialService* s = Social();
    // A missing service and a missing token both become nullopt, so callers get an empty string in
    // either case.
    auto token = s ? s->CurrentAccessToken() : std::nullopt;
    return token ? token->userId : std::string();
}

std::string FacebookManager::TokenString() {
    device::SocialService* s = Social();
    auto token = s ? s->CurrentAccessToken() : std::nullopt;
    return token ? token->tokenString : std::string();
}

void FacebookManager::LogPurchase(float price) {
    if (device::SocialService* s = Social())
        s->LogPurchase(static_cast<double>(price), "USD", base::Json::object());
}

void FacebookManager::TrackEvent(const std::string& eventName, const base::Json& param) {
    // Parameters that are not a JSON object, such as null or an array, are replaced by an empty
    // object, and the event is still logged.
    if (device::SocialService* s = Social())
        s->LogAppEvent(eventName, std::nullopt, param.is_object() ? param : base::Json::object());
}

void FacebookManager::TrackLevelAchievedEvent(const std::string& eventName, std::int32_t level) {
    if (device::SocialService* s = Social())
        s->LogAppEvent(eventName, std::nullopt, base::Json{{"level", level}});
}

}  // namespace shell
