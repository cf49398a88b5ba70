/*
 * Exposes the sign-in classes to Lua in two ways. RegisterSignInLua opens the classes that are not
 * scene components and binds them whole, while the Bind...Members functions add members to a class
 * object their caller has already opened. Log-ins written as routines go through StartForScripts,
 * because a script cannot await a C++ routine itself. Whether a member is bound as writable or
 * read-only decides what scripts may change.
 */
#include <map>
#include <optional>

#include "bridge/bridge.h"
#include "core/script_value.h"
#include "platform/platform_bindings.h"
#include "platform/signin/aliyun_login_manager.h"
#include "platform/signin/aliyun_login_ui.h"
#include "platform/signin/apple_sign_in_manager.h"
#include "platform/signin/facebook_manager.h"
#include "platform/signin/google_sign_in_manager.h"
#include "platform/signin/hms_account_manager.h"
#include "platform/signin/huawei_sign_in_manager.h"
#include "platform/signin/login_manager.h"
#include "platform/signin/login_mode_selector.h"

namespace shell {

namespace {

// A script value as the social SDK's event parameters hold it.
base::Json ToJson(const ScriptValue& v) {
    // The first type that matches wins: a value readable as an integer is stored as one and never
    // reaches the double test. What is none of the four, such as a table, becomes JSON null.
    if (auto b = v.Get<bool>()) return *b;
    if (auto i = v.Get<std::int64_t>()) return *i;
    if (auto d = v.Get<double>()) return *d;
    if (auto s = v.AsString()) return *s;
    return nullptr;
}

}  // namespace

void RegisterSignInLua(bridge::LuaState& lua) {
    using G = GoogleSignInManager;
    // Scripts may write LoggedIn, userId and isLogging but can only read TokenString. LoginGoogle
    // is static, so its routine is started with nullptr where a component's log-in passes itself.
    bridge::Class<G>(lua, "GoogleSignInManager")
        .StaticField("LoggedIn", &G::LoggedIn)
        .StaticField("userId", &G::userId)
        .StaticFieldReadOnly("TokenString", &G::tokenString)
        .StaticField("isLogging", &G::isLogging)
        .StaticProperty("IOS_CLIENT_ID", &G::IOS_CLIENT_ID)
        .StaticProperty("IOS_REVERSED_CLIENT_ID", &G::IOS_REVERSED_CLIENT_ID)
        .Static("LoginGoogle", [] { return StartForScripts(nullptr, G::LoginGoogle()); })
        .Static("hasLogined", &G::hasLogined)
        .Static("LogoutGoogle", &G::LogoutGoogle)
        .Static("LoginCallBack", &G::LoginCallBack)
        .Static("LogoutCallBack", &G::LogoutCallBack)
        .Static("InitData", &G::InitData);

    // isLogging is writable because KeepWaiting returns it directly: a script that sets it to
    // false ends the wait.
    bridge::Class<LoginFBRequest>(lua, "LoginFBRequest")
        .Field("isLogging", &LoginFBRequest::isLogging)
        .FieldReadOnly("loginResult", &LoginFBRequest::loginResult)
        .Method("KeepWaiting", &LoginFBRequest::KeepWaiting)
        .Property("Current", &LoginFBRequest::Current)
        .Method("Reset", &LoginFBRequest::Reset);

    using F = FacebookManager;
    // currentLoginRequest goes through a function, so each read yields the request held at that
    // moment. LogPurchase narrows the script's double to a float, which keeps about seven
    // significant digits: 16777217 arrives as 16777216.
    bridge::Class<F>(lua, "FacebookManager")
        .StaticProperty("currentLoginRequest", [] { return F::currentLoginRequest; })
        .Static("FBInit", &F::FBInit)
        .Static("LoginFB", &F::LoginFB)
        .Static("LogoutFB", &F::LogoutFB)
        .StaticProperty("FBLoggedIn", &F::FBLoggedIn)
        .StaticProperty("UserID", &F::UserID)
        .StaticProperty("TokenString", &F::TokenString)
        .Static("LogPurchase", [](double price) { F::LogPurchase(static_cast<float>(price)); })
        .Static("TrackEvent",
                [](const std::string& eventName,
                   std::optional<std::map<std::string, ScriptValue>> param) {
                    // Starting from an object rather than a null value means TrackEvent receives
                    // {} when the script passes no parameters. A table with level = 3 and vip =
                    // true becomes {"level":3,"vip":true}.
                    base::Json p = base::Json::object();
                    if (param)
                        for (const auto& [k, v] : *param) p[k] = ToJson(v);
                    F::TrackEvent(eventName, p);
                })
        .Static("TrackLevelAchievedEvent", &F::TrackLevelAchievedEvent);

    // The account itself and the two callbacks are not bound here, so scripts follow a sign-in
    // through isLogging and IsSignedIn.
    bridge::Class<HMSAccountManager>(lua, "HMSAccountManager")
        .StaticProperty("Instance", [] { return &HMSAccountManager::Instance(); })
        .Field("isLogging", &HMSAccountManager::isLogging)
        .FieldReadOnly("authService", &HMSAccountManager::authService)
        .Property("IsSignedIn", &HMSAccountManager::IsSignedIn)
        .Method("SignIn", &HMSAccountManager::SignIn)
        .Method("SignOut", &HMSAccountManager::SignOut);

    using H = HuaweiSignInManager;
    // UserId and TokenString are properties whose getters throw when nobody is signed in, so a
    // script should check HasLogined before even reading them.
    bridge::Class<H>(lua, "HuaweiSignInManager")
        .Static("LogIn", [] { return StartForScripts(nullptr, H::LogIn()); })
        .Static("LogOut", &H::LogOut)
        .Static("HasLogined", &H::HasLogined)
        .StaticProperty("UserId", &H::UserId)
        .StaticProperty("TokenString", &H::TokenString);

    using A = AliyunLoginManager;
    bridge::Class<A>(lua, "AliyunLoginManager")
        .StaticField("isInit", &A::isInit)
        .Static("Init", &A::Init)
        .Static("OneKeyLogin", &A::OneKeyLogin)
        .Static("GetSMSVerifyCode", &A::GetSMSVerifyCode)
        .Static("OnLoginUIHide", &A::OnLoginUIHide);
}

// LogIn passes the component to StartForScripts along with its routine, unlike the static log-ins
// above.
void BindAppleSignInManagerMembers(bridge::Class<AppleSignInManager>& c) {
    c.StaticProperty("Instance", [] { return AppleSignInManager::Instance(); })
        .Method("LogIn",
                [](AppleSignInManager& self) { return StartForScripts(&self, self.LogIn()); })
        .Method("LogOut", &AppleSignInManager::LogOut)
        .Property("UserId", &AppleSignInManager::UserId)
        .Property("IdentityToken", &AppleSignInManager::IdentityToken);
}

// GetInstance is bound as a function, so scripts call it, whereas the Apple manager's Instance is
// read as a property.
void BindLoginManagerMembers(bridge::Class<LoginManager>& c) {
    c.Static("GetInstance", [] { return LoginManager::GetInstance(); })
        .Method("OneKeyLogin", &LoginManager::OneKeyLogin)
        .Method("SendVerifyCode", &LoginManager::SendVerifyCode)
        .Method("OnOneKeyLoginSuccess", &LoginManager::OnOneKeyLoginSuccess);
}

// The timestamp of the last code request is one static value that scripts can write, while the
// interval is a constant. The ILoginService result methods are bound too, so a script can deliver
// a result to the screen itself.
void BindAliyunLoginUIMembers(bridge::Class<Aliyun::Login::AliyunLoginUI>& c) {
    using U = Aliyun::Login::AliyunLoginUI;
    c.Constant("REQUEST_VERIFY_CODE_INTERVAL", U::REQUEST_VERIFY_CODE_INTERVAL)
        .StaticField("sLastRequestVerifyCodeTimestamp", &U::sLastRequestVerifyCodeTimestamp)
        .Method("OneKeyLogin", &U::OneKeyLogin)
        .Method("GetSMSVerifyCode", &U::GetSMSVerifyCode)
        .Method("OnOneKeyLoginSuccess", &U::OnOneKeyLoginSuccess)
        .Method("OnSMSGetVerifyCodeSuccess", &U::OnSMSGetVerifyCodeSuccess)
        .Method("OnSwitchMethod", &U::OnSwitchMethod)
        .Method("SMSLogin", &U::SMSLogin);
}

void BindLoginModeSelectorMembers(bridge::Class<LoginModeSelector>& c) {
    c.Method("UseOneKeyLogin", &LoginModeSelector::UseOneKeyLogin);
}

}  // namespace shell
