#pragma once
// The game's own Android host classes (package com.game) as the stand-in phone answers them:
// every class and method the shell calls, with the built-in behaviour of each (what a phone
// without extra scripting would do). Profile answers take their place per method (see
// HostRegistry).

namespace device {

class HostRegistry;

class AndroidHostClasses {
  public:
    static constexpr const char* kUrlHelper = "com.game.utils.URLHelper";
    static constexpr const char* kMobilerLuaHelper = "com.game.framework.MobilerLuaHelper";
    static constexpr const char* kGalleryActivity = "com.game.framework.GalleryActivity";
    static constexpr const char* kGPlusHelper = "com.game.framework.GPlusHelper";
    static constexpr const char* kOneButtonLogin = "com.game.Aliyun.OneButtonLogin";
    static constexpr const char* kSmsLogin = "com.game.Aliyun.SMSLogin";
    static constexpr const char* kPurchaseHelper = "com.game.billing.PurchaseHelper";
    static constexpr const char* kAlipayPurchaseHelper = "com.game.billing.AlipayPurchaseHelper";
    static constexpr const char* kWxpayPurchaseHelper = "com.game.billing.WxpayPurchaseHelper";

    // Defines them all in `registry`, plus the activity class (Device::kActivityClass).
    static void Register(HostRegistry& registry);
};

}  // namespace device
