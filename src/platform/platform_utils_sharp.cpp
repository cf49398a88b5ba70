/*
 * Answers script calls about the device by choosing between the Android host classes, the device
 * services, the engine and fixed values. The static functions keep no state beyond Instance, Adid
 * and one pending photo callback. Awake makes the component the current instance, initialises two
 * host classes with the activity and requests the advertising identifier, which arrives later
 * through a callback. Answers from the host come in by name through ReceiveMessage, which passes
 * them to the photo callback or to the Google sign-in. Phone-number sign-ins are handed on to
 * LoginManager.
 */
#include "platform/platform_utils_sharp.h"

#include <stdexcept>

#include "device/analytics_service.h"
#include "device/android_host_classes.h"
#include "device/attribution_service.h"
#include "engine/app.h"
#include "engine/log.h"
#include "platform/android_host.h"
#include "platform/signin/google_sign_in_manager.h"
#include "platform/signin/login_manager.h"

namespace shell {

namespace {

using device::AndroidHostClasses;

// The iOS refinement reads this constant tag, not the device's.
constexpr std::string_view kIosLanguageTag = "en";

// The scripts pass the ids and levels as strings or numbers, as they have them; the host
// gets them as they came.
device::HostValue ToHost(const ScriptValue& v) {
    // A string stays a string and an integer is sent as a 32-bit integer, so the host sees two
    // different argument types for the same id depending on what the script passed. Any other
    // value becomes a default HostValue.
    if (const std::string* s = v.Get<std::string>()) return device::HostValue(*s);
    if (auto n = v.AsInt()) return device::HostValue(static_cast<std::int32_t>(*n));
    return {};
}

std::string TextOf(const ScriptValue& v) {
    // Used for the log line in ContactUs. Here std::to_string writes a double with six decimals,
    // so 1.5 reads 1.500000.
    if (auto s = v.AsString()) return *s;
    if (auto n = v.Get<std::int64_t>()) return std::to_string(*n);
    if (auto d = v.Get<double>()) return std::to_string(*d);
    return {};
}

}  // namespace

std::string PlatformUtilsSharp::GetRealPackageName() {
    // The activity is the object getPackageName is called on, so it has to exist before the host
    // is asked.
    const device::HostObject* activity = AndroidHost::Activity();
    if (!activity)
        throw std::runtime_error(
            "GetRealPackageName: there is no Android activity on this platform");
    return AndroidHost::Phone()->Host().Call<std::string>(*activity, "getPackageName");
}

std::int32_t PlatformUtilsSharp::GetChannelType() {
    engine::Log::Info("GetChannelType: -1");
    return -1;
}

void PlatformUtilsSharp::OpenUrl(const std::string& url) {
    AndroidHost::CallStatic(AndroidHostClasses::kUrlHelper, "openURL", url);
}

void PlatformUtilsSharp::QuitGame() {
    switch (AndroidHost::CurrentPlatform()) {
        case engine::Platform::Android:
            AndroidHost::CallStatic(AndroidHostClasses::kMobilerLuaHelper, "quitGame");
            return;
        case engine::Platform::IOS:
            if (engine::App* app = engine::App::Current()) app->Quit();
            return;
        default:
            return;
    }
}

std::string PlatformUtilsSharp::LanguageOfTag(std::string_view tag) {
    // The longer prefix must be tested first, since zh-Hans also starts with zh. So zh-Hans-CN
    // gives zh, and zh-TW gives zh-Hant.
    if (tag.starts_with("zh-Hans")) return "zh";
    if (tag.starts_with("zh")) return "zh-Hant";
    // Without a hyphen find returns npos and substr keeps the whole tag: pt-BR gives pt, and fr
    // stays fr.
    return std::string(tag.substr(0, tag.find('-')));
}

std::string PlatformUtilsSharp::GetLocalLanguage() {
    switch (AndroidHost::CurrentPlatform()) {
        case engine::Platform::Editor: {
            device::Device* d = AndroidHost::Phone();
            // The current UI culture wins, then the installed one, then en. The culture is
            // returned whole, without LanguageOfTag: an empty current culture and an installed
            // de-DE give de-DE.
            std::string culture = d ? d->UiCulture() : std::string();
            if (culture.empty() && d) culture = d->InstalledUiCulture();
            return culture.empty() ? "en" : culture;
        }
        case engine::Platform::IOS:
            // The constant tag has no hyphen and no zh prefix, so this branch returns en.
            return LanguageOfTag(kIosLanguageTag);
        case engine::Platform::Android:
            return AndroidHost::CallStatic<std::string>(AndroidHostClasses::kMobilerLuaHelper,
                                                        "getLocalLanguage");
        default:
            return "en";
    }
}

void PlatformUtilsSharp::OneKeyLogin(bridge::LuaFunction luaFunction) {
    engine::Log::Info("PlatformUtilsSharp OneKeyLogin");
    // The manager takes over the Lua function. With no LoginManager instance the call ends here
    // and the function is not called; SendVerifyCode follows the same rule.
    if (LoginManager* m = LoginManager::GetInstance()) m->OneKeyLogin(std::move(luaFunction));
}

void PlatformUtilsSharp::SendVerifyCode(const std::string& number,
                                        bridge::LuaFunction luaFunction) {
    engine::Log::Info("PlatformUtilsSharp SendVerifyCode");
    if (LoginManager* m = LoginManager::GetInstance())
        m->SendVerifyCode(number, std::move(luaFunction));
}

void PlatformUtilsSharp::QuickLogin(const bridge::LuaFunction&) {
    engine::Log::Info("PlatformUtilsSharp QuickLogin");
}

void PlatformUtilsSharp::QuickQuitGame(const bridge::LuaFunction&) {
    engine::Log::Info("PlatformUtilsSharp QuickQuitGame");
}

void PlatformUtilsSharp::QuickExitGame() {
    engine::Log::Info("PlatformUtilsSharp QuickExitGame");
}

std::int32_t PlatformUtilsSharp::GetSystemLanguage() {
    // English stands unless a source is found: the device is asked first, and the running engine
    // app only when there is no device.
    engine::SystemLanguage lan = engine::SystemLanguage::English;
    if (device::Device* d = AndroidHost::Phone())
        lan = d->GetSystemLanguage();
    else if (engine::App* app = engine::App::Current())
        lan = app->GetSystemLanguage();
    // Only the plain Chinese value is refined. A language already reported as Simplified or
    // Traditional passes through unchanged, as does every value on other platforms.
    if (lan == engine::SystemLanguage::Chinese &&
        AndroidHost::CurrentPlatform() == engine::Platform::IOS)
        return kIosLanguageTag.starts_with("zh-Hans")
                   ? static_cast<std::int32_t>(engine::SystemLanguage::ChineseSimplified)
                   : static_cast<std::int32_t>(engine::SystemLanguage::ChineseTraditional);
    return static_cast<std::int32_t>(lan);
}

bool PlatformUtilsSharp::IsShowDownloadPrompt() {
    return !AndroidHost::IsAndroid();
}

void PlatformUtilsSharp::InitAppsFlyer(std::string_view key) {
    device::Device* d = AndroidHost::Phone();
    if (!d) return;
    device::AttributionService& af = d->Attribution();
    af.SetDebugLog(true);
    af.Init(std::string(key), "");
    // The result of the start arrives in this callback. A failure is logged with its code and
    // message, and nothing is passed back to the caller.
    af.Start([](bool ok, std::int64_t code, const std::string& message) {
        if (!ok)
            engine::Log::Warning("AppsFlyer start failed: " + std::to_string(code) + " " + message);
    });
}

void PlatformUtilsSharp::SetAFUserId(const std::string& userIdInfo) {
    if (device::Device* d = AndroidHost::Phone()) d->Attribution().SetCustomerUserId(userIdInfo);
}

std::string PlatformUtilsSharp::GetAfid() {
    device::Device* d = AndroidHost::Phone();
    // With no device the id is empty text, while SetAFUserId and TrackEvent simply do nothing in
    // that case.
    return d ? d->Attribution().GetAppsFlyerId() : std::string();
}

void PlatformUtilsSharp::TrackEvent(const std::string& eventName,
                                    const std::map<std::string, std::string>& eventValues) {
    if (device::Device* d = AndroidHost::Phone())
        d->Attribution().SendEvent(eventName, eventValues);
}

std::string PlatformUtilsSharp::AppStoreUrl() {
    return AndroidHost::SdkSetting("appStoreUrl", "https://apps.apple.com/app/id0000000000");
}

void PlatformUtilsSharp::Rate() {
    switch (AndroidHost::CurrentPlatform()) {
        case engine::Platform::Android:
            AndroidHost::CallStatic(AndroidHostClasses::kMobilerLuaHelper, "rate");
            return;
        case engine::Platform::IOS:
            OpenUrl(AppStoreUrl());
            return;
        default:
            return;
    }
}

void PlatformUtilsSharp::ContactUs(const std::string& title, const ScriptValue& userid,
                                   const ScriptValue& serverid, const ScriptValue& vipLevel,
                                   const ScriptValue& vipMailLevel, const ScriptValue& userName,
                                   const ScriptValue& vipMail) {
    if (!AndroidHost::IsAndroid()) return;
    // The title appears in this log line only; it is not among the arguments sent to the host.
    engine::Log::Info("ContactUs~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~title: " + title +
                      "userid: " + TextOf(userid));
    // The host method receives these by position, with the literal true between the user id and
    // the server id, so the order must stay in step with showContact.
    AndroidHost::CallStatic(AndroidHostClasses::kMobilerLuaHelper, "showContact", ToHost(userid),
                            true, ToHost(serverid), ToHost(vipLevel), ToHost(vipMailLevel),
                            ToHost(userName), ToHost(vipMail));
}

bool PlatformUtilsSharp::IsAndroidLiuhai() {
    return AndroidHost::CallStatic<bool>(AndroidHostClasses::kMobilerLuaHelper, "isLiuhai");
}

void PlatformUtilsSharp::SetFirebaseUserId(const std::string& userIdInfo) {
    // This id goes to the crash reports through the analytics service; the attribution service has
    // its own, set by SetAFUserId.
    if (device::Device* d = AndroidHost::Phone()) d->Analytics().SetCrashlyticsUserId(userIdInfo);
}

std::string PlatformUtilsSharp::GetVersion() {
    switch (AndroidHost::CurrentPlatform()) {
        case engine::Platform::Android: {
            const std::string version = AndroidHost::CallStatic<std::string>(
                AndroidHostClasses::kMobilerLuaHelper, "getAppVersion");
            engine::Log::Info("version: " + version);
            return version;
        }
        case engine::Platform::IOS:
            engine::Log::Info("version: ");
            return {};
        default:
            return {};
    }
}

void PlatformUtilsSharp::StartPickPhoto(std::function<void(const std::string& path)> callback) {
    // Stored before the host is called, so an answer that comes back at once already finds it.
    // There is one slot: starting a second pick replaces the callback of the first.
    onPickPhotoFinish = std::move(callback);
    if (const device::HostObject* activity = AndroidHost::Activity())
        AndroidHost::CallStatic(AndroidHostClasses::kGalleryActivity, "StartTakePhoto", *activity);
}

void PlatformUtilsSharp::Awake() {
    // The newest component takes over as the instance, even when an earlier one still exists.
    Instance = this;
    if (const device::HostObject* activity = AndroidHost::Activity()) {
        AndroidHost::CallStatic(AndroidHostClasses::kUrlHelper, "init", *activity);
        AndroidHost::CallStatic(AndroidHostClasses::kMobilerLuaHelper, "init", *activity);
    }
    if (device::Device* d = AndroidHost::Phone()) {
        // The request returns at once and the lambda runs when the answer comes. It captures
        // nothing and writes only static state, so it does not depend on this component still
        // being alive.
        d->RequestAdvertisingIdentifier([](const std::string& id, bool, const std::string& error) {
            Adid = id;
            if (error.empty())
                engine::Log::Info("Adid: " + Adid);
            else
                engine::Log::Error("retrive adid failed: " + error);
        });
    }
}

void PlatformUtilsSharp::OnDestroy() {
    // Clears the handle only if it still points here. If A awakes, then B, destroying A leaves B
    // as the instance.
    if (Instance.Get() == this) Instance = nullptr;
}

bool PlatformUtilsSharp::ReceiveMessage(std::string_view method, const std::string& text) {
    // The names must match what the host sends, letter for letter. The three known messages count
    // as handled and return true, even when no photo callback is waiting; any other goes to the
    // base class, whose result is returned.
    if (method == "onPickPhoto") {
        onPickPhoto(text);
    } else if (method == "OnGPlusSignIn") {
        OnGPlusSignIn(text);
    } else if (method == "OnGPlusSignOut") {
        OnGPlusSignOut();
    } else {
        return Behaviour::ReceiveMessage(method, text);
    }
    return true;
}

void PlatformUtilsSharp::onPickPhoto(const std::string& path) {
    // A photo message with no pick pending is ignored, and so is a second message for the same
    // pick, because the first one empties the slot.
    if (!onPickPhotoFinish) return;
    // Cleared before the call, so a callback that starts another pick keeps its new one.
    auto callback = std::move(onPickPhotoFinish);
    // A moved-from std::function is left in an unspecified state, so the slot is set to null
    // explicitly for the test above to work next time.
    onPickPhotoFinish = nullptr;
    callback(path);
}

void PlatformUtilsSharp::GPlusSignIn() {
    // The sign-in is a routine and needs a component to run on, which is why this is an instance
    // method. The host's JSON answer comes in separately through OnGPlusSignIn.
    StartRoutine(GoogleSignInManager::LoginGoogle());
}

void PlatformUtilsSharp::GPlusSignOut() {
    GoogleSignInManager::LogoutGoogle();
}

void PlatformUtilsSharp::OnGPlusSignIn(const std::string& jsonStr) {
    GoogleSignInManager::LoginCallBack(jsonStr);
}

void PlatformUtilsSharp::OnGPlusSignOut() {
    engine::Log::Error("OnGPlusSignOut");
}

}  // namespace shell
