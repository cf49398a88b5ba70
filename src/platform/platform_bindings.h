#pragma once
// Shared by the platform folder's binding files: the scripts' handle of a routine started for
// them, and each part's Lua face.

#include "bridge/class.h"
#include "engine/component.h"
#include "engine/routine.h"

namespace shell {

class AppleSignInManager;
class IAPManagerAndroid;
class IAPManagerAlipay;
class IAPManagerWxpay;
class LoginManager;
class LoginModeSelector;
class PlatformUtilsSharp;
class SharpAdvManager;
namespace Aliyun::Login {
class AliyunLoginUI;
}

// A routine started on a component for the scripts: wait on it (coroutine.waitfor) or poll
// IsDone.
struct PlatformRoutine {
    engine::RoutineHandle handle;
    bool IsDone() const { return handle.IsDone(); }
    bool KeepWaiting() const { return !handle.IsDone(); }
};

// Starts `routine` on `host`, else on the game manager; a routine with nowhere to run is done
// at once.
PlatformRoutine StartForScripts(engine::Component* host, engine::Routine routine);

void RegisterPlatformRoutineLua(bridge::LuaState& lua);
void BindPlatformUtilsSharpMembers(bridge::Class<PlatformUtilsSharp>& c);

void RegisterSignInLua(bridge::LuaState& lua);
void BindAppleSignInManagerMembers(bridge::Class<AppleSignInManager>& c);
void BindLoginManagerMembers(bridge::Class<LoginManager>& c);
void BindAliyunLoginUIMembers(bridge::Class<Aliyun::Login::AliyunLoginUI>& c);
void BindLoginModeSelectorMembers(bridge::Class<LoginModeSelector>& c);

void RegisterPurchaseLua(bridge::LuaState& lua);
void BindIAPManagerAndroidMembers(bridge::Class<IAPManagerAndroid>& c);
void BindIAPManagerAlipayMembers(bridge::Class<IAPManagerAlipay>& c);
void BindIAPManagerWxpayMembers(bridge::Class<IAPManagerWxpay>& c);

void BindSharpAdvManagerMembers(bridge::Class<SharpAdvManager>& c);

}  // namespace shell
