/*
 * Gives Lua scripts access to the platform services and adds those services to the class table.
 * AddTo passes the table a chain of registration functions and component types, and each binding
 * function fills a bridge class with the names scripts use. Most names go straight to a C++
 * function; lambdas step in where the script's values need converting first, as with event values
 * and the photo callback. StartForScripts returns the handle by which a script follows a routine,
 * and RegisterPlatformRoutineLua makes that handle's methods callable.
 */
#include "platform/platform_classes.h"

#include <map>
#include <optional>

#include "core/app_facade.h"
#include "core/class_table_lua.h"
#include "core/game_manager.h"
#include "core/script_value.h"
#include "platform/ads/sharp_adv_manager.h"
#include "platform/platform_bindings.h"
#include "platform/platform_utils_sharp.h"
#include "platform/purchase/iap_manager_alipay.h"
#include "platform/purchase/iap_manager_android.h"
#include "platform/purchase/iap_manager_wxpay.h"
#include "platform/signin/aliyun_login_ui.h"
#include "platform/signin/apple_sign_in_manager.h"
#include "platform/signin/login_manager.h"
#include "platform/signin/login_mode_selector.h"

namespace shell {

namespace {

// An event value as the attribution SDK takes it: text.
std::string TextOf(const ScriptValue& v) {
    // The order of the tests decides the text. An integer is tried before a double, so 5 gives 5
    // without a decimal part, while 1.5 goes through the JSON writer and gives 1.5. A value that
    // matches none of the four gives empty text.
    if (auto s = v.AsString()) return *s;
    if (auto i = v.Get<std::int64_t>()) return std::to_string(*i);
    if (auto d = v.Get<double>()) return base::DumpJson(base::Json(*d));
    if (auto b = v.Get<bool>()) return *b ? "true" : "false";
    return {};
}

}  // namespace

// The routine is taken by value and moved into the host that runs it. With neither a host nor a
// game manager it is destroyed unstarted when this returns, and the caller gets a handle made from
// no routine.
PlatformRoutine StartForScripts(engine::Component* host, engine::Routine routine) {
    if (!host) host = AppFacade::Instance().gameManager();
    if (!host) return {};
    return PlatformRoutine{host->StartRoutine(std::move(routine))};
}

void RegisterPlatformRoutineLua(bridge::LuaState& lua) {
    bridge::Class<PlatformRoutine>(lua, "PlatformRoutine")
        .Method("IsDone", &PlatformRoutine::IsDone)
        .Method("KeepWaiting", &PlatformRoutine::KeepWaiting);
}

// The quoted names are what scripts look up, so renaming one breaks the scripts that use it even
// though the C++ still compiles.
void BindPlatformUtilsSharpMembers(bridge::Class<PlatformUtilsSharp>& c) {
    using P = PlatformUtilsSharp;
    // Instance and Adid are static variables, not functions, so each is bound as a getter and
    // setter pair. A script's read sees the current value, including an Adid delivered after
    // start-up, and a write changes what C++ sees too.
    c.StaticProperty(
         "Instance", [] { return P::Instance.Get(); },
         [](PlatformUtilsSharp* p) { P::Instance = p; })
        .StaticProperty(
            "Adid", [] { return P::Adid; }, [](std::string v) { P::Adid = std::move(v); })
        .Static("GetQuickNameCheckState", &P::GetQuickNameCheckState)
        .Static("GetRealPackageName", &P::GetRealPackageName)
        .Static("GetChannelType", &P::GetChannelType)
        .Static("OpenUrl", &P::OpenUrl)
        .Static("QuitGame", &P::QuitGame)
        .Static("GetLocalLanguage", &P::GetLocalLanguage)
        .Static("GetUniversalLinkURL", &P::GetUniversalLinkURL)
        .Static("OneKeyLogin", &P::OneKeyLogin)
        .Static("SendVerifyCode", &P::SendVerifyCode)
        .Static("QuickLogin", &P::QuickLogin)
        .Static("QuickQuitGame", &P::QuickQuitGame)
        .Static("QuickExitGame", &P::QuickExitGame)
        .Static("QuickCreateRole", &P::QuickCreateRole)
        .Static("QuickEnterGame", &P::QuickEnterGame)
        .Static("QuickUpdateRoleInfo", &P::QuickUpdateRoleInfo)
        .Static("GetSystemLanguage", &P::GetSystemLanguage)
        .Static("IsShowDownloadPrompt", &P::IsShowDownloadPrompt)
        .Static("GetAdid", &P::GetAdid)
        .Static("InitAppsFlyer", [](const std::string& key) { P::InitAppsFlyer(key); })
        .Static("SetAFUserId", &P::SetAFUserId)
        .Static("GetAfid", &P::GetAfid)
        .Static(
            "TrackEvent",
            [](const std::string& eventName,
               std::optional<std::map<std::string, ScriptValue>> eventValues) {
                std::map<std::string, std::string> values;
                // A script may leave the table out; the default is an empty optional, and the
                // event is then sent with no values. With a table of level 5 and vip true, the map
                // holds the texts 5 and true. A value without a text form keeps its key, with
                // empty text.
                if (eventValues)
                    for (const auto& [k, v] : *eventValues) values[k] = TextOf(v);
                P::TrackEvent(eventName, values);
            },
            bridge::Defaults(std::optional<std::map<std::string, ScriptValue>>()))
        .Static("Rate", &P::Rate)
        .Static("ContactUs", &P::ContactUs)
        .Static("IsRuntimeIphoneX", &P::IsRuntimeIphoneX)
        .Static("IsAndroidLiuhai", &P::IsAndroidLiuhai)
        .Static("SetFirebaseUserId", &P::SetFirebaseUserId)
        .Static("GetVersion", &P::GetVersion)
        .Static(
            "StartPickPhoto",
            [](std::optional<std::function<void(std::string)>> callback) {
                // Both a missing optional and an empty function become nullptr, so onPickPhoto
                // later sees that there is nothing to call. Otherwise the lambda holds its own
                // copy of the function, because the parameter is gone long before a photo is
                // picked.
                P::StartPickPhoto(callback && *callback
                                      ? std::function<void(const std::string&)>(
                                            [f = *callback](const std::string& path) { f(path); })
                                      : nullptr);
            })
        .Method("onPickPhoto", &P::onPickPhoto)
        .Method("GPlusSignIn", &P::GPlusSignIn)
        .Method("GPlusSignOut", &P::GPlusSignOut)
        .Method("OnGPlusSignIn", &P::OnGPlusSignIn)
        .Method("OnGPlusSignOut", &P::OnGPlusSignOut);
}

// The chain order is the binding order. The sign-in and purchase registration functions each stand
// before the components of their group, so a new component belongs after its group's Script entry.
void PlatformClasses::AddTo(ClassTable& t) {
    t.Script(&RegisterPlatformRoutineLua)
        .Component<PlatformUtilsSharp>(&BindPlatformUtilsSharpMembers)
        .Script(&RegisterSignInLua)
        .Component<AppleSignInManager>(&BindAppleSignInManagerMembers)
        .Component<Aliyun::Login::AliyunLoginUI>(&BindAliyunLoginUIMembers)
        .Component<LoginManager>(&BindLoginManagerMembers)
        .Component<LoginModeSelector>(&BindLoginModeSelectorMembers)
        .Script(&RegisterPurchaseLua)
        .Component<IAPManagerAndroid>(&BindIAPManagerAndroidMembers)
        .Component<IAPManagerAlipay>(&BindIAPManagerAlipayMembers)
        .Component<IAPManagerWxpay>(&BindIAPManagerWxpayMembers)
        .Component<SharpAdvManager>(&BindSharpAdvManagerMembers);
}

}  // namespace shell
