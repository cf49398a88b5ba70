/*
 * Runs Google sign-in through the host's helper class and keeps the outcome in static state.
 * LoginGoogle raises isLogging and waits; the answer comes in through LoginCallBack, which lowers
 * the flag and then sets LoggedIn, adding token and user id only for a complete success. InitData
 * returns that state to signed out.
 */
#include "platform/signin/google_sign_in_manager.h"

#include <vector>

#include "device/android_host_classes.h"
#include "engine/app.h"
#include "engine/log.h"
#include "engine/settings.h"
#include "platform/android_host.h"
#include "platform/host_answer.h"

namespace shell {

namespace {
constexpr const char* kWho = "GoogleSignInManager.LoginCallBack";
}

std::string GoogleSignInManager::IOS_CLIENT_ID() {
    return AndroidHost::SdkSetting("googleIosClientId",
                                   "000000000000-standin.apps.googleusercontent.com");
}

std::string GoogleSignInManager::IOS_REVERSED_CLIENT_ID() {
    // "123-abc.apps.googleusercontent.com" -> "com.googleusercontent.apps.123-abc"
    const std::string id = IOS_CLIENT_ID();
    std::vector<std::string> parts;
    std::string::size_type start = 0;
    // Each pass stores the text before one dot: the id above gives "123-abc", "apps" and
    // "googleusercontent".
    for (auto dot = id.find('.'); dot != std::string::npos; dot = id.find('.', start)) {
        parts.push_back(id.substr(start, dot - start));
        start = dot + 1;
    }
    // The text after the last dot, here "com", is still to be stored. An id without dots becomes a
    // single part and comes out unchanged.
    parts.push_back(id.substr(start));
    std::string out;
    for (auto it = parts.rbegin(); it != parts.rend(); ++it) out += (out.empty() ? "" : ".") + *it;
    return out;
}

engine::Routine GoogleSignInManager::LoginGoogle() {
    // Raised before the host is asked: set afterwards, it could undo an answer that had already
    // arrived and leave the loop waiting.
    isLogging = true;
    if (AndroidHost::IsAndroid()) {
        AndroidHost::CallStatic(device::AndroidHostClasses::kGPlusHelper, "login");
        engine::Log::Error("LoginGoogleBack");
    }
    while (isLogging) co_await engine::NextFrame{};
}

bool GoogleSignInManager::hasLogined() {
    return AndroidHost::CallStatic<bool>(device::AndroidHostClasses::kGPlusHelper, "hasLogined");
}

// The token, user id and LoggedIn are not touched here; LogoutCallBack clears them.
void GoogleSignInManager::LogoutGoogle() {
    AndroidHost::CallStatic(device::AndroidHostClasses::kGPlusHelper, "logout");
    if (engine::App* app = engine::App::Current()) app->Settings().SetString("G_LOGIN_INFO", "");
}

void GoogleSignInManager::LoginCallBack(const std::string& jsonStr) {
    // The wait ends whatever the answer holds; the answer itself is never logged.
    isLogging = false;
    auto answer = HostAnswer::Object(kWho, jsonStr);
    if (!answer) {
        LoggedIn = false;
        return;
    }
    auto success = HostAnswer::Bool(*answer, "isSuccess");
    // This tests whether a usable flag was found at all, while *success below tests its value.
    if (!success) {
        HostAnswer::Fail(kWho, "\"isSuccess\" is missing or not true/false");
        LoggedIn = false;
        return;
    }
    // A reported failure is a well-formed answer, so it does not go through HostAnswer::Fail.
    if (!*success) {
        LoggedIn = false;
        return;
    }
    auto token = answer->find("idToken");
    auto id = answer->find("gPlusId");
    // Both fields are checked before either is stored, so a new token is never paired with an
    // earlier user id.
    if (token == answer->end() || !token->is_string() || id == answer->end() || !id->is_string()) {
        HostAnswer::Fail(kWho, "a successful answer needs \"idToken\" and \"gPlusId\" as text");
        LoggedIn = false;
        return;
    }
    // Failed answers leave the previous token and id in place, so those two count only while
    // LoggedIn is true.
    LoggedIn = true;
    tokenString = token->get<std::string>();
    userId = id->get<std::string>();
}

void GoogleSignInManager::InitData() {
    tokenString.clear();
    LoggedIn = false;
    userId.clear();
}

}  // namespace shell
