#pragma once
// The scripts' door to the device: language, version, package name, store rating, support
// contact, screen notch, photo picking, quitting, the advertising identifier, attribution and
// crash-report user ids, and the entry points of phone-number and Google sign-in. The static
// operations call the Android host classes on Android and fall back to fixed answers
// elsewhere. A component instance lives on a scene object the scenes provide (the stand-in
// host sends to "PlatformUtils" unless its profile names another); it receives the host
// messages onPickPhoto, OnGPlusSignIn and OnGPlusSignOut.

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "bridge/lua_function.h"
#include "core/script_value.h"
#include "engine/behaviour.h"
#include "engine/class_description.h"
#include "engine/handle.h"

namespace shell {

class PlatformUtilsSharp : public engine::Behaviour {
  public:
    template <class D>
    static void Describe(D& d) {
        d.Name("PlatformUtilsSharp").Base(engine::kClass<engine::Behaviour>);
    }

    // Set when a component is created; scripts may replace it.
    static inline engine::Handle<PlatformUtilsSharp> Instance;
    // The advertising identifier once the platform has delivered it.
    static inline std::string Adid;
    // The pending photo-pick callback.
    static inline std::function<void(const std::string& path)> onPickPhotoFinish;

    static std::int32_t GetQuickNameCheckState() { return -1; }
    // The package name of the Android activity; throws where there is no Android activity.
    static std::string GetRealPackageName();
    static std::int32_t GetChannelType();
    // Android: host URLHelper.openURL(url). Elsewhere nothing.
    static void OpenUrl(const std::string& url);
    // Android: host MobilerLuaHelper.quitGame(). iOS: the engine quits. Elsewhere nothing.
    static void QuitGame();
    static std::string GetLocalLanguage();
    static std::string GetUniversalLinkURL() { return {}; }
    // The phone-number sign-ins (LoginManager); the function gets the token.
    static void OneKeyLogin(bridge::LuaFunction luaFunction);
    static void SendVerifyCode(const std::string& number, bridge::LuaFunction luaFunction);
    static void QuickLogin(const bridge::LuaFunction& luaFunction);
    static void QuickQuitGame(const bridge::LuaFunction& QuickDoShowGameQuitDlgFunc);
    static void QuickExitGame();
    static void QuickCreateRole(const ScriptValue&) {}
    static void QuickEnterGame(const ScriptValue&) {}
    static void QuickUpdateRoleInfo(const ScriptValue&) {}
    // The platform's system language (the engine's enumeration as a number). On iOS a Chinese
    // system language is refined by the language tag "en" to Chinese Traditional (41).
    static std::int32_t GetSystemLanguage();
    static bool IsShowDownloadPrompt();
    static std::string GetAdid() { return Adid; }
    // Attribution: debug logging on, initialise with the developer key and no app id, start.
    static void InitAppsFlyer(std::string_view key);
    static void SetAFUserId(const std::string& userIdInfo);
    static std::string GetAfid();
    static void TrackEvent(const std::string& eventName,
                           const std::map<std::string, std::string>& eventValues = {});
    static void Rate();
    static void ContactUs(const std::string& title, const ScriptValue& userid,
                          const ScriptValue& serverid, const ScriptValue& vipLevel,
                          const ScriptValue& vipMailLevel, const ScriptValue& userName,
                          const ScriptValue& vipMail);
    static bool IsRuntimeIphoneX() { return false; }
    static bool IsAndroidLiuhai();
    static void SetFirebaseUserId(const std::string& userIdInfo);
    static std::string GetVersion();
    static void StartPickPhoto(std::function<void(const std::string& path)> callback);

    // The language of a language tag as the iOS branch reads it: "zh-Hans..." gives "zh",
    // other "zh..." "zh-Hant", anything else its part before the first "-".
    static std::string LanguageOfTag(std::string_view tag);
    // The App Store page of Rate on iOS (the package's "sdkKeys.appStoreUrl").
    static std::string AppStoreUrl();

    void Awake() override;
    void OnDestroy() override;
    bool ReceiveMessage(std::string_view method, const std::string& text) override;

    // Host messages and the scripts' calls.
    void onPickPhoto(const std::string& path);
    void GPlusSignIn();
    void GPlusSignOut();
    void OnGPlusSignIn(const std::string& jsonStr);
    void OnGPlusSignOut();
};

}  // namespace shell
