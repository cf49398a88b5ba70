// Whole-program runs of the platform services against the stand-in phone: each sign-in,
// purchase, payment and ad flow with the device profile answering success, cancel, failure, a
// malformed host answer or no answer at all, as the scripts see it (their callbacks' lines),
// as the log shows it (no secret in the clear) and as the journal records it.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "e2e/platform_world.h"

namespace {

using e2e::PlatformRunResult;
using e2e::PlatformWorld;

// Journal entries of a class and method: calls, messages and callbacks, or with `answers`
// the answers recorded for them.
struct JournalCount {
    // Together with method, this picks the entries through PlatformRunResult::Entries.
    std::string className;
    std::string method;
    // An exact number, so 0 states that the call must not have happened.
    std::size_t count;
    // False counts the entries of every kind but "answer", true counts only the answers. A request
    // that got no reply therefore shows as a call without a matching answer.
    bool answers = false;
};

// One run of the program and what must come of it. Body is the Lua script, profile the JSON that
// decides how the device replies, and the lists below are the checks. The cases fill the fields by
// position, so a new field belongs at the end, or every case has to change.
struct FlowCase {
    std::string name;
    std::string platform;
    std::string body;
    // "{}" leaves each service at its default reply, which is a success for purchases but no
    // picked photo for the gallery. A list gives the replies to successive requests: ["none",
    // {"gPlusId": "g-2"}] leaves the first sign-in unanswered and lets the second succeed.
    std::string profile;
    std::vector<std::string> flow;  // every "flow:" line, in order ("done" is added)
    // Pieces of text that must each occur somewhere in the log, in no set order.
    std::vector<std::string> logHas;
    // Pieces of text that must not occur in the log. Secrets in the profiles carry a marker such
    // as SECRET, so one short entry catches a leak of any part that holds it.
    std::vector<std::string> logLacks;
    // Left empty, the journal isn't checked at all.
    std::vector<JournalCount> journal;
};

// GoogleTest prints the parameter when a test fails; without this operator it would fall back to a
// dump of the struct's raw bytes.
std::ostream& operator<<(std::ostream& os, const FlowCase& c) {
    return os << c.name;
}

// --- the scripts of each flow ------------------------------------------------------------

const std::string kGoogle = R"(
    local r = GoogleSignInManager.LoginGoogle()
    waitUntil(function() return r:IsDone() end, 30)
    say("signed in", GoogleSignInManager.LoggedIn, GoogleSignInManager.userId,
        #GoogleSignInManager.TokenString, "waiting", r:KeepWaiting())
    if r:KeepWaiting() then
        GoogleSignInManager.isLogging = false
        coroutine.step()
        say("cleared", r:IsDone())
        r = GoogleSignInManager.LoginGoogle()
        waitUntil(function() return r:IsDone() end, 30)
        say("retry", GoogleSignInManager.LoggedIn, GoogleSignInManager.userId)
    end
)";

// Shows the token's length and not its text: "SECRET-APPLE" gives 12. After a cancel or failure
// the user and token stay nil, so the line reads "apple true nil none". IsDone must turn true in
// those cases too, and also on Android, where the log-in isn't supported and no request reaches
// the host.
const std::string kApple = R"(
    local m = AppleSignInManager.Instance
    local r = m:LogIn()
    waitUntil(function() return r:IsDone() end, 30)
    say("apple", r:IsDone(), m.UserId, m.IdentityToken and #m.IdentityToken or "none")
)";

// The second LoginFB comes while the first is still open and must not reach the network:
// SocialSuccess expects a single LogInWithReadPermissions. When no answer comes, isLogging stays
// true after the wait, and the script clears it by hand before it asks again.
// SocialNoAnswerThenRetry therefore counts two requests, not three. Where no log-in succeeded the
// user ID is empty, which leaves two spaces in the expected line "facebook false false  0".
const std::string kFacebook = R"(
    local req = FacebookManager.LoginFB()
    FacebookManager.LoginFB()
    waitUntil(function() return not req:KeepWaiting() end, 30)
    say("facebook", req.isLogging, FacebookManager.FBLoggedIn, FacebookManager.UserID,
        #FacebookManager.TokenString)
    if req.isLogging then
        req.isLogging = false
        req = FacebookManager.LoginFB()
        waitUntil(function() return not req:KeepWaiting() end, 30)
        say("retry", FacebookManager.FBLoggedIn, FacebookManager.UserID)
    end
)";

// The pcall tells whether reading UserId raises an error, and the parentheses around it keep only
// that true or false, dropping the value or message. After a cancel the line is "huawei true false
// false": the request is done, nobody is logged in, and reading the ID fails. That is why the last
// line reads UserId only after HasLogined.
const std::string kHuawei = R"(
    local r = HuaweiSignInManager.LogIn()
    waitUntil(function() return r:IsDone() end, 30)
    say("huawei", r:IsDone(), HuaweiSignInManager.HasLogined(),
        (pcall(function() return HuaweiSignInManager.UserId end)))
    if HuaweiSignInManager.HasLogined() then say("user", HuaweiSignInManager.UserId) end
)";

// The panel starts hidden and is handed to the log-in UI, so it can only become active if the UI
// switches to the SMS method. With a token the wait runs to its limit and the panel is still
// hidden: "one-key token 12", then "sms panel false". With "cancel" the token callback never runs
// and the only line is "sms panel true".
const std::string kOneKey = R"(
    LoginManager.GetInstance()
    local ui = GameObject.Find("Aliyun.Login.AliyunLoginUI"):GetComponent("AliyunLoginUI")
    local panel = GameObject.new("SmsPanel")
    panel:SetActive(false)
    ui.SMSLoginPanel = panel
    PlatformUtilsSharp.OneKeyLogin(function(token) say("one-key token", #token) end)
    waitUntil(function() return panel.activeSelf end, 10)
    say("sms panel", panel.activeSelf)
)";

// Requests go out at about 0, 0.5 and 1.1 seconds. The second is less than a second after the
// first, so it is dropped: its callback never runs and the journal holds two sendVerifyMsg calls.
// The third is 1.1 seconds after the first and goes through, although only 0.6 seconds have passed
// since the dropped one; it also uses another number. Shortening the waits would change which
// requests pass.
const std::string kSms = R"(
    PlatformUtilsSharp.SendVerifyCode("13800000000", function(t) say("first", t) end)
    coroutine.wait(0.5)
    PlatformUtilsSharp.SendVerifyCode("13800000000", function(t) say("second", t) end)
    coroutine.wait(0.6)
    PlatformUtilsSharp.SendVerifyCode("13800000001", function(t) say("third", t) end)
    coroutine.step(10)
)";

// The scripts' side of the store billing: every purchase is shown, and confirmed when
// CONFIRM is set.
const std::string kBillingSetUp = R"(
    local function show(json)
        local ok, p = pcall(cjson.decode, json)
        if not ok or type(p) ~= "table" then return "not json" end
        return tostring(p.productId) .. " " .. tostring(p.isSuccess) .. " " .. tostring(p.responseCode)
    end
    verified = {}
    IAPHelper.Init(function(a, b) say("finished", a, b) end, function(a, b) say("failed", a, b) end)
    IAPHelper.RegisterIAPLuaOnlineNewHandler(function(json)
        say("verify", show(json))
        verified[#verified + 1] = json
        local p = cjson.decode(json)
        if CONFIRM and p.purchaseToken then IAPHelper.ConfirmPurchaseEx(p.productId, p.purchaseToken) end
    end)
)";

// CONFIRM is a global that the handler in kBillingSetUp reads, so it has to be set before a
// purchase can be answered. The purchase goes ahead even when no price arrived:
// BillingProductListNotJson expects "price nil" and then "verify gem_100 true 0". A cancelled
// purchase has no purchaseToken, so nothing is confirmed. The last three steps leave time for the
// confirmation's own answer, which BillingSuccess counts. kBillingSetUp must stay above this line,
// because globals in one file are built from top to bottom.
const std::string kBuy = kBillingSetUp + R"(
    CONFIRM = true
    IAPHelper.InitPriceItems('["gem_100"]')
    waitUntil(function() return IAPHelper.GetLocalPriceString("gem_100") ~= nil end, 30)
    say("price", IAPHelper.GetLocalPriceString("gem_100"))
    IAPHelper.BuyItemEx("gem_100", "order-7", "player-1")
    waitUntil(function() return #verified > 0 end, 30)
    coroutine.step(3)
)";

// Both items are bought before InitPriceItems, and ten steps later none may have been handed over.
// InitPriceItems must then deliver both before it returns: "after init 2" is printed with no step
// in between. CONFIRM isn't set, so the purchases stay unconfirmed; the log must tell of one
// already handed over, and the final count of 2 after ten more steps shows that the handler didn't
// get it twice.
const std::string kBuyHeld = kBillingSetUp + R"(
    IAPHelper.BuyItemEx("gem_100", "first", "p")
    IAPHelper.BuyItemEx("gem_500", "second", "p")
    coroutine.step(10)
    say("before init", #verified)
    IAPHelper.InitPriceItems('["gem_100","gem_500"]')
    say("after init", #verified)
    coroutine.step(10)
    say("end", #verified)
)";

// With the profile's ["none", "success"], 20 steps pass with no answer to the first purchase,
// hence "answered 0". The second attempt goes out without any flag being cleared, unlike the other
// retry scripts, so an unanswered purchase must not block the next one here. Only the second is
// verified, which makes the final count 1.
const std::string kBuyRetry = kBillingSetUp + R"(
    IAPHelper.InitPriceItems('["gem_100"]')
    coroutine.step(3)
    IAPHelper.BuyItemEx("gem_100", "try-1", "p")
    coroutine.step(20)
    say("answered", #verified)
    IAPHelper.BuyItemEx("gem_100", "try-2", "p")
    waitUntil(function() return #verified > 0 end, 30)
    say("answered", #verified)
)";

// The second Purchase comes while the first is in progress and must be turned away with "Please
// wait, purchase in progress". The success case shows it twice over: InitiatePurchase is counted
// once and the finished line carries payload-9, not payload-10. If the store fails to initialise,
// the script still tries to buy; then no request may go out and neither callback may run, so
// "initialised false" is the only line.
const std::string kStorePurchasing = R"(
    IAPHelper.Init(function(a, b) say("finished", a, b) end, function(a, b) say("failed", a, b) end)
    local m = IAPManager.new()
    m:Init({"gem_100"})
    waitUntil(function() return m.IsInitialized end, 30)
    say("initialised", m.IsInitialized)
    m:Purchase("gem_100", "payload-9")
    m:Purchase("gem_100", "payload-10")
    waitUntil(function() return not m.m_PurchaseInProgress end, 30)
    coroutine.step(2)
)";

// The first purchase gets no answer, and after 20 steps m_PurchaseInProgress is still true. The
// script has to clear it by hand, or the second Purchase would be turned away as in
// kStorePurchasing. The finished line must join transaction T-2 with payload p-2, so nothing of
// the unanswered attempt may carry over.
const std::string kStorePurchasingRetry = R"(
    IAPHelper.Init(function(a, b) say("finished", a, b) end, function(a, b) say("failed", a, b) end)
    local m = IAPManager.new()
    m:Init({"gem_100"})
    waitUntil(function() return m.IsInitialized end, 30)
    m:Purchase("gem_100", "p-1")
    coroutine.step(20)
    say("in progress", m.m_PurchaseInProgress)
    m.m_PurchaseInProgress = false
    m:Purchase("gem_100", "p-2")
    waitUntil(function() return not m.m_PurchaseInProgress end, 30)
    coroutine.step(2)
)";

// The first Purchase comes before Init on purpose and must fail with PurchasingNotInitialized,
// which is why each case for this script starts with that line. The three steps after initialising
// let purchases left from an earlier run be delivered before the new one starts. In
// PhoneMakerStoreDuplicate, HW-1 is finished there, and the new purchase with the same ID then
// fails as DuplicateTransaction. The sig helper turns nil, text that isn't JSON, and JSON without
// a signature all into "none", so the callbacks can't raise an error over a missing receipt.
const std::string kHuaweiStore = R"(
    IAPHelper.appStore = 3
    local function sig(raw)
        local ok, p = pcall(cjson.decode, raw or "")
        return ok and type(p) == "table" and p.inAppDataSignature or "none"
    end
    IAPHelper.Init(function(a, b) say("finished", a, sig(b)) end,
                   function(a, b) say("failed", a, sig(b)) end)
    local m = IAPManagerHuawei.new()
    m:Purchase("gem_100", "early")
    m:Init({"gem_100"})
    waitUntil(function() return m.IsInitialized end, 30)
    coroutine.step(3)
    m:Purchase("gem_100", "p-1")
    waitUntil(function() return not m.m_PurchaseInProgress end, 30)
    coroutine.step(2)
)";

// The order is a query string whose biz_content is percent-encoded JSON,
// {"out_trade_no":"TRADE-42"} once decoded. On success the online handler gets just that trade
// number and pay type 1, giving "verify TRADE-42 1", so its first argument isn't JSON here.
// Cancelled, failed and unreadable answers go to the failed callback from IAPHelper.Init instead.
// The order's sign value is a secret that must be masked in the log.
const std::string kAlipay = R"(
    IAPHelper.Init(function(a, b) say("finished", a, b) end, function(a, b) say("failed", a, b) end)
    IAPHelper.RegisterIAPLuaOnlineNewHandler(function(json, payType) say("verify", json, payType) end)
    IAPManagerAlipay.GetInstance():Purchase("gem_100",
        "app_id=1&biz_content=%7B%22out_trade_no%22%3A%22TRADE-42%22%7D&sign=SECRET-ORDER-SIGN")
    coroutine.step(5)
)";

// Each outcome goes to the online handler, also a cancel or failure, and only errCode tells them
// apart: 0, -2 and -1 in the three cases. Setting req.sign to nil removes the key from the encoded
// request, and the second Purchase must then raise an error, so the pcall gives false.
// WxpaySuccess counts one purchaseItem, which shows that the incomplete request never reached the
// host.
const std::string kWxpay = R"(
    IAPHelper.RegisterIAPLuaOnlineNewHandler(function(json, payType)
        local p = cjson.decode(json)
        say("verify", p.errCode, p.out_trade_no, payType)
    end)
    local m = IAPManagerWxpay.GetInstance()
    local req = { appid = "wx1", prepayid = "PP-1", noncestr = "n", timestamp = "1700",
                  sign = "SECRET-WX-SIGN", partnerid = "P-1", out_trade_no = "W-7" }
    m:Purchase("gem_100", cjson.encode(req))
    coroutine.step(5)
    req.sign = nil
    say("without sign", (pcall(function() m:Purchase("gem_100", cjson.encode(req)) end)))
)";

// Both requests reach the host and both are answered, so PhotoPicked counts two of each in the
// journal. Still, the first callback has been replaced and the second may run only once, which
// leaves the single line "picked /sdcard/a.jpg". With the default profile no answer comes and
// neither callback runs.
const std::string kPhoto = R"(
    PlatformUtilsSharp.StartPickPhoto(function(path) say("first", path) end)
    PlatformUtilsSharp.StartPickPhoto(function(path) say("picked", path) end)
    coroutine.step(5)
)";

// The callback counts its calls because silence and a refusal are different results. An ad closed
// early gives "callbacks 0" and no reward line, while one that can't be shown gives "reward false"
// and "callbacks 1". Play is called even if the wait ended with no ad ready, and then the callback
// must not run either. In AdClosedEarly a second LoadRewardedAd is expected, for the ad after the
// closed one.
const std::string kAds = R"(
    local ads = SharpAdvManager.GetInstance()
    ads:Init()
    say("ready", waitUntil(function() return ads:IsVideoAdReady() end, 100))
    local called = 0
    ads:Play(function(ok) called = called + 1; say("reward", ok) end)
    coroutine.step(5)
    say("callbacks", called)
)";

// Class names must match the journal's text exactly. With a misspelt name, a check for 0 calls
// would pass without testing anything.
const char* kGPlus = "com.game.framework.GPlusHelper";
const char* kBilling = "com.game.billing.PurchaseHelper";

// Flow lines are compared as whole text, with the values joined by single spaces, so an empty
// value leaves two spaces in a row or one at the end: "signed in false  0 waiting false" has an
// empty user ID before the token length 0. Lengths follow from the profile, so changing a token
// there changes the line: "SECRET-ID-TOKEN" gives 15. Fields are given in FlowCase's order. A
// "callback" that must not run is checked by leaving its line out of the flow.
std::vector<FlowCase> Cases() {
    return {
        // Google sign-in through the host.
        {"GoogleSuccess",
         "android",
         kGoogle,
         R"({"accountSignIn": {"login": {"idToken": "SECRET-ID-TOKEN", "gPlusId": "g-1"}}})",
         {"signed in true g-1 15 waiting false"},
         {"LoginGoogleBack"},
         {"SECRET"},
         {{kGPlus, "login", 1}, {"PlatformUtils", "OnGPlusSignIn", 1}}},
        {"GoogleCancel",
         "android",
         kGoogle,
         R"({"accountSignIn": {"login": "cancel"}})",
         {"signed in false  0 waiting false"},
         {},
         {"LoginCallBack"},
         {}},
        {"GoogleFailure",
         "android",
         kGoogle,
         R"({"accountSignIn": {"login": {"outcome": "failure", "code": 7, "message": "net"}}})",
         {"signed in false  0 waiting false"},
         {},
         {},
         {}},
        {"GoogleAnswerNotJson",
         "android",
         kGoogle,
         R"({"accountSignIn": {"login": {"text": "<html>"}}})",
         {"signed in false  0 waiting false"},
         {"GoogleSignInManager.LoginCallBack: the answer is not JSON"},
         {"<html>"},
         {}},
        {"GoogleAnswerWithoutToken",
         "android",
         kGoogle,
         R"({"accountSignIn": {"login": {"text": {"isSuccess": true, "gPlusId": "g-9"}}}})",
         {"signed in false  0 waiting false"},
         {"a successful answer needs \"idToken\" and \"gPlusId\" as text"},
         {},
         {}},
        {"GoogleAnswerOfWrongType",
         "android",
         kGoogle,
         R"({"accountSignIn": {"login": {"text": {"isSuccess": "yes"}}}})",
         {"signed in false  0 waiting false"},
         {"\"isSuccess\" is missing or not true/false"},
         {},
         {}},
        {"GoogleNoAnswerThenRetry",
         "android",
         kGoogle,
         R"({"accountSignIn": {"login": ["none", {"gPlusId": "g-2"}]}})",
         {"signed in false  0 waiting true", "cleared true", "retry true g-2"},
         {},
         {},
         {{kGPlus, "login", 2}, {kGPlus, "login", 1, true}}},
        {"GoogleOffAndroidAsksNoHost",
         "linux",
         kGoogle,
         "{}",
         {"signed in false  0 waiting true", "cleared true", "retry false "},
         {},
         {"LoginGoogleBack"},
         {{kGPlus, "login", 0}}},

        // Sign in with Apple.
        {"AppleSuccess",
         "ios",
         kApple,
         R"({"appleSignIn": {"login": {"user": "a-1", "identityToken": "SECRET-APPLE",
             "authorizationCode": "SECRET-CODE", "email": "pat@example.com", "fullName": "Pat Doe"}}})",
         {"apple true a-1 12"},
         // The runs are test devices, whose log may name the player.
         {"Apple User ID: a-1", "Identity token: 12 bytes", "Email: pat@example.com",
          "Name: Pat Doe"},
         {"SECRET"},
         {{"AppleSignIn", "LoginWithAppleId", 1}}},
        {"AppleCancel",
         "ios",
         kApple,
         R"({"appleSignIn": {"login": "cancel"}})",
         {"apple true nil none"},
         {"Sign in with Apple failed Canceled "},
         {},
         {}},
        {"AppleFailure",
         "ios",
         kApple,
         R"({"appleSignIn": {"login": {"outcome": "failure", "codeName": "InvalidResponse",
             "message": "bad answer"}}})",
         {"apple true nil none"},
         {"Sign in with Apple failed InvalidResponse bad answer"},
         {},
         {}},
        {"AppleUnsupportedOnAndroid",
         "android",
         kApple,
         "{}",
         {"apple true nil none"},
         {"Apple Sign In is not supported on this platform"},
         {},
         {{"AppleSignIn", "LoginWithAppleId", 0}}},

        // The social network's log-in (one request at a time).
        {"SocialSuccess",
         "android",
         kFacebook,
         R"({"social": {"login": {"userId": "fb-1", "token": "SECRET-FB", "hidesGame": true}}})",
         {"facebook false true fb-1 9"},
         {"FacebookLogin Success"},
         {"SECRET"},
         {{"Social", "LogInWithReadPermissions", 1}}},
        {"SocialCancel",
         "android",
         kFacebook,
         R"({"social": {"login": "cancel"}})",
         {"facebook false false  0"},
         {"Facebook Login Error: "},
         {},
         {}},
        {"SocialFailure",
         "android",
         kFacebook,
         R"({"social": {"login": {"outcome": "failure", "message": "no network"}}})",
         {"facebook false false  0"},
         {"Facebook Login Error: no network"},
         {},
         {}},
        {"SocialNotInitialised",
         "android",
         kFacebook,
         R"({"social": {"init": "failure"}})",
         {"facebook false false  0"},
         {"Failed to Initialize the Facebook SDK"},
         {},
         {{"Social", "LogInWithReadPermissions", 0}}},
        {"SocialNoAnswerThenRetry",
         "android",
         kFacebook,
         R"({"social": {"login": ["none", {"userId": "fb-2"}]}})",
         {"facebook true false  0", "retry true fb-2"},
         {},
         {},
         {{"Social", "LogInWithReadPermissions", 2}}},

        // The phone maker's account kit.
        {"AccountKitSuccess",
         "android",
         kHuawei,
         R"({"accountKit": {"signIn": {"openId": "hw-1", "accessToken": "SECRET-HW"}}})",
         {"huawei true true true", "user hw-1"},
         {"[HMSAccountManager]: Sign in "},
         {"SECRET"},
         {}},
        {"AccountKitCancel",
         "android",
         kHuawei,
         R"({"accountKit": {"signIn": "cancel"}})",
         {"huawei true false false"},
         {"[HMSAccountManager]: Sign in failed. CauseMessage: sign in cancelled, "
          "ExceptionMessage: com.huawei.hms.common.ApiException: 2012"},
         {},
         {}},
        {"AccountKitFailure",
         "android",
         kHuawei,
         R"({"accountKit": {"signIn": {"outcome": "failure", "code": 2005, "message": "offline"}}})",
         {"huawei true false false"},
         {"CauseMessage: offline, ExceptionMessage: "},
         {},
         {}},

        // Phone-number sign-in through the host's listener objects.
        {"OneKeySuccess",
         "android",
         kOneKey,
         R"({"phoneSignIn": {"oneKey": {"token": "SECRET-PHONE"}}})",
         {"one-key token 12", "sms panel false"},
         {"AliyunLoginManager.OneKeyLogin~~~~~~~~~~~~~~~~", "AliyunLoginUI OnOneKeyLoginSuccess: "},
         {"SECRET"},
         {{"com.game.Aliyun.OneButtonLogin", "init", 1},
          {"com.game.Aliyun.OneButtonLogin$ILoginListener", "OnLoginSuccess", 1}}},
        {"OneKeySwitchesToSms",
         "android",
         kOneKey,
         R"({"phoneSignIn": {"oneKey": "cancel"}})",
         {"sms panel true"},
         {},
         {},
         {{"com.game.Aliyun.OneButtonLogin$ILoginListener", "OnSwitchMethod", 1}}},
        {"SmsRequestsOneSecondApart",
         "android",
         kSms,
         R"({"phoneSignIn": {"sms": {"token": "sms-1"}}})",
         {"first sms-1", "third sms-1"},
         {"LoginManager SendVerifyCode : 13800000000"},
         {},
         {{"com.game.Aliyun.SMSLogin", "sendVerifyMsg", 2}}},
        {"SmsCodeNotSent",
         "android",
         kSms,
         R"({"phoneSignIn": {"sms": "failure"}})",
         {},
         {},
         {},
         {{"com.game.Aliyun.SMSLogin", "sendVerifyMsg", 2}}},

        // Store billing through the host: verified and confirmed only by the scripts.
        {"BillingSuccess",
         "android",
         kBuy,
         "{}",
         {"price $0.99", "verify gem_100 true 0"},
         {"onPurchaseCallback： ", "\"purchaseToken\":\"***\"",
          "IAPManagerAndroid ConsumePurchase gem_100"},
         {"gp."},
         {{kBilling, "purchaseItem", 1},
          {kBilling, "confirmPurchaseOnline", 1},
          {kBilling, "confirmPurchaseOnline", 1, true}}},
        {"BillingCancel",
         "android",
         kBuy,
         R"({"billing": {"purchase": "cancel"}})",
         {"price $0.99", "verify nil false 1"},
         {},
         {},
         {{kBilling, "confirmPurchaseOnline", 0}}},
        {"BillingFailure",
         "android",
         kBuy,
         R"({"billing": {"purchase": {"outcome": "failure", "message": "declined"}}})",
         {"price $0.99", "verify nil false 6"},
         {},
         {},
         {{kBilling, "confirmPurchaseOnline", 0}}},
        {"BillingCatalogPrice",
         "android",
         kBuy,
         R"({"billing": {"catalog": [{"productId": "gem_100", "price": "6.00 CNY"}]}})",
         {"price 6.00 CNY", "verify gem_100 true 0"},
         {},
         {},
         {}},
        {"BillingUnknownProduct",
         "android",
         kBuy,
         R"({"billing": {"catalog": [{"productId": "gem_500", "price": "$4.99"}]}})",
         {"price nil", "verify nil false 4"},
         {},
         {},
         {}},
        {"BillingProductListNotJson",
         "android",
         kBuy,
         R"({"billing": {"products": {"text": "oops"}}})",
         {"price nil", "verify gem_100 true 0"},
         {"IAPManagerAndroid.OnLoadProductList: the answer is not JSON"},
         {},
         {}},
        {"BillingProductListWithoutList",
         "android",
         kBuy,
         R"({"billing": {"products": {"text": {"list": 7}}}})",
         {"price nil", "verify gem_100 true 0"},
         {"the answer has no \"list\" array"},
         {},
         {}},
        {"BillingProductEntriesMalformed",
         "android",
         kBuy,
         R"({"billing": {"products": {"text": {"list": [{"productId": "gem_100", "price": "$1"},
             {"productId": 5}, {"price": "$2"}, 3]}}}})",
         {"price $1", "verify gem_100 true 0"},
         {"3 list entries without a text"},
         {},
         {}},
        {"BillingHeldUntilScriptsReady",
         "android",
         kBuyHeld,
         "{}",
         {"before init 0", "verify gem_100 true 0", "verify gem_500 true 0", "after init 2",
          "end 2"},
         {"a purchase already handed over in this run"},
         {},
         {{kBilling, "purchaseItem", 2}}},
        {"BillingNoAnswerThenRetry",
         "android",
         kBuyRetry,
         R"({"billing": {"purchase": ["none", "success"]}})",
         {"answered 0", "verify gem_100 true 0", "answered 1"},
         {},
         {},
         {{kBilling, "purchaseItem", 2}}},

        // The store purchasing service with App Store receipts.
        {"StorePurchasingSuccess",
         "ios",
         kStorePurchasing,
         R"({"purchasing": {"purchase": {"transactionId": "T-9"}}})",
         {"initialised true",
          R"(finished {"productId":"gem_100","transactionId":"T-9","receiptData":"MIIstandinreceipt.T-9","payload":"payload-9"} nil)"},
         {"Please wait, purchase in progress", "Purchase OK: gem_100", "Receipt: ***",
          "Available items:"},
         {"MIIstandinreceipt"},
         {{"StorePurchasing", "InitiatePurchase", 1}}},
        {"StorePurchasingCancel",
         "ios",
         kStorePurchasing,
         R"({"purchasing": {"purchase": "cancel"}})",
         {"initialised true", "failed the player cancelled "},
         {"UserCancelled"},
         {},
         {}},
        {"StorePurchasingFailure",
         "ios",
         kStorePurchasing,
         R"({"purchasing": {"purchase": {"outcome": "failure", "reason": "PaymentDeclined",
             "code": 51, "message": "card declined"}}})",
         {"initialised true", "failed card declined "},
         {"PaymentDeclined", "Store specific error code: 51",
          "Purchase failure description message: card declined"},
         {},
         {}},
        {"StorePurchasingNotInitialised",
         "ios",
         kStorePurchasing,
         R"({"purchasing": {"init": {"outcome": "failure", "reason": "AppNotKnown"}}})",
         {"initialised false"},
         {"Billing failed to initialize!",
          "Is your App correctly uploaded on the relevant publisher console?",
          "Purchasing is not initialized"},
         {},
         {{"StorePurchasing", "InitiatePurchase", 0}}},

        {"StorePurchasingNoAnswerThenRetry",
         "ios",
         kStorePurchasingRetry,
         R"({"purchasing": {"purchase": ["none", {"transactionId": "T-2"}]}})",
         {"in progress true",
          R"(finished {"productId":"gem_100","transactionId":"T-2","receiptData":"MIIstandinreceipt.T-2","payload":"p-2"} nil)"},
         {},
         {},
         {{"StorePurchasing", "InitiatePurchase", 2}}},

        // The phone maker's store on the purchasing service.
        {"PhoneMakerStoreSuccess",
         "android",
         kHuaweiStore,
         R"({"purchasing": {"purchase": {"transactionId": "HW-2"}}})",
         {R"(failed {"reason":"PurchasingNotInitialized"} none)",
          R"(finished {"signature":"sig.HW-2"} sig.HW-2)"},
         {"Purchase Success Receipt: {\"signature\":\"***\"}", "rawJSON: ***"},
         {"sig.HW"},
         {{"StorePurchasing", "QueryOwnedConsumables", 1}}},
        {"PhoneMakerStoreDuplicate",
         "android",
         kHuaweiStore,
         R"({"purchasing": {"pendingAtStart": [{"productId": "gem_100", "orderId": "HW-1"}],
             "purchase": {"transactionId": "HW-1"}}})",
         {R"(failed {"reason":"PurchasingNotInitialized"} none)",
          R"(finished {"signature":"sig.HW-1"} sig.HW-1)",
          R"(failed {"reason":"DuplicateTransaction","signature":"sig.HW-1"} sig.HW-1)"},
         {"Purchase Failed Message: {\"reason\":\"DuplicateTransaction\",\"signature\":\"***\"}"},
         {"sig.HW"},
         {}},

        {"PhoneMakerStoreCancel",
         "android",
         kHuaweiStore,
         R"({"purchasing": {"purchase": "cancel"}})",
         {R"(failed {"reason":"PurchasingNotInitialized"} none)",
          R"(failed {"reason":"UserCancelled"} none)"},
         {"Purchase Failed Message: {\"reason\":\"UserCancelled\"}"},
         {},
         {}},
        {"PhoneMakerStoreFailure",
         "android",
         kHuaweiStore,
         R"({"purchasing": {"purchase": {"outcome": "failure", "reason": "PaymentDeclined"}}})",
         {R"(failed {"reason":"PurchasingNotInitialized"} none)",
          R"(failed {"reason":"PaymentDeclined"} none)"},
         {},
         {},
         {}},

        // The photo picker: only the last request's callback, once.
        {"PhotoPicked",
         "android",
         kPhoto,
         R"({"gallery": {"pick": {"path": "/sdcard/a.jpg"}}})",
         {"picked /sdcard/a.jpg"},
         {},
         {},
         {{"com.game.framework.GalleryActivity", "StartTakePhoto", 2},
          {"PlatformUtils", "onPickPhoto", 2}}},
        {"PhotoBackedOut",
         "android",
         kPhoto,
         "{}",
         {},
         {},
         {},
         {{"PlatformUtils", "onPickPhoto", 0}}},

        // Alipay and WeChat Pay through the host.
        {"AlipaySuccess",
         "android",
         kAlipay,
         "{}",
         {"verify TRADE-42 1"},
         {"outTradeNo： TRADE-42", "\"sign\":\"***\""},
         {"SECRET", "c3RhbmQ"},
         {{"com.game.billing.AlipayPurchaseHelper", "purchaseItem", 1}}},
        {"AlipayCancel",
         "android",
         kAlipay,
         R"({"payments": {"alipay": "cancel"}})",
         {R"(failed {"reason":"NotPaid","payType":1} {"resultStatus":"6001","memo":"user cancelled"})"},
         {"no \"alipay_trade_app_pay_response\""},
         {},
         {}},
        {"AlipayFailure",
         "android",
         kAlipay,
         R"({"payments": {"alipay": {"outcome": "failure", "message": "bank refused"}}})",
         {R"(failed {"reason":"NotPaid","payType":1} {"resultStatus":"4000","memo":"bank refused"})"},
         {},
         {},
         {}},
        {"AlipayAnswerNotJson",
         "android",
         kAlipay,
         R"({"payments": {"alipay": {"text": "<html>"}}})",
         {R"(failed {"reason":"InvalidAnswer","payType":1} <html>)"},
         {"IAPManagerAlipay.onPurchaseCallback: the answer is not JSON"},
         {},
         {}},
        {"WxpaySuccess",
         "android",
         kWxpay,
         "{}",
         {"verify 0 W-7 2", "without sign false"},
         {"appid: wx1 prepayid: PP-1 noncestr: n timestamp: 1700 sign: *** out_trade_no: W-7"},
         {"SECRET"},
         {{"com.game.billing.WxpayPurchaseHelper", "purchaseItem", 1}}},
        {"WxpayCancel",
         "android",
         kWxpay,
         R"({"payments": {"wxpay": "cancel"}})",
         {"verify -2 W-7 2", "without sign false"},
         {},
         {},
         {}},
        {"WxpayFailure",
         "android",
         kWxpay,
         R"({"payments": {"wxpay": "failure"}})",
         {"verify -1 W-7 2", "without sign false"},
         {},
         {},
         {}},

        // Rewarded ads.
        {"AdRewarded",
         "android",
         kAds,
         "{}",
         {"ready true", "reward true", "callbacks 1"},
         {"Ad ShowVideoAd", "[LOG AD PLAY INFO]=>",
          "ApplovinManager OnRewardedAdRevenuePaidEvent currentImpressionRevenue = 0.0125"},
         {},
         {{"Analytics", "LogEvent", 1}, {"Attribution", "SendEvent", 1}}},
        {"AdClosedEarly",
         "android",
         kAds,
         R"({"ads": {"show": "cancel"}})",
         {"ready true", "callbacks 0"},
         {},
         {},
         {{"AdMediation", "LoadRewardedAd", 2}}},
        {"AdDisplayFailed",
         "android",
         kAds,
         R"({"ads": {"show": "failure"}})",
         {"ready true", "reward false", "callbacks 1"},
         {},
         {},
         {{"Analytics", "LogEvent", 0}}},
        {"AdSdkNotInitialised",
         "android",
         kAds,
         R"({"ads": {"init": "failure"}})",
         {"ready false", "callbacks 0"},
         {"Not Test ,not show Debugger"},
         {},
         {{"AdMediation", "LoadRewardedAd", 0}}},
        {"AdImpressionReportFails",
         "android",
         kAds,
         R"({"analytics": {"logEvent": {"outcome": "failure", "message": "quota"}}})",
         {"ready true", "reward true", "callbacks 1"},
         {"记录广告事件失败: quota", "[LOG AD PLAY INFO]=>"},
         {},
         {}},
    };
}

// Keeps no state of its own: each test body makes its own PlatformWorld, and all that differs
// between tests comes from the parameter.
class PlatformFlowTest : public ::testing::TestWithParam<FlowCase> {};

// Runs one case and checks it from three sides: the lines the script printed, the program's log
// and the journal. Past the exit code the checks are EXPECTs, so a single failing run reports all
// its differences.
TEST_P(PlatformFlowTest, ScriptsLogAndJournalSeeTheOutcome) {
    const FlowCase& c = GetParam();
    PlatformWorld world;
    // Run takes body, profile, platform, while FlowCase lists platform first. All three are
    // strings, so swapping them would still compile.
    PlatformRunResult r = world.Run(c.body, c.profile, c.platform);
    // Stops here on a bad exit, since the output of a broken run would only add misleading
    // failures below.
    ASSERT_TRUE(r.process.Exited(0)) << r.process.err;
    std::vector<std::string> expected = c.flow;
    // The closing line proves that the script ran to its end. SmsCodeNotSent and PhotoBackedOut
    // expect no other line, so without it a script that died at once would look the same as a
    // correct run.
    expected.push_back("done");
    // A missing, extra or reordered line fails, so callbacks that must stay silent are checked
    // here as well.
    EXPECT_EQ(r.Flow(), expected) << r.process.out;
    for (const auto& text : c.logHas)
        EXPECT_NE(r.log.find(text), std::string::npos) << "log lacks: " << text << "\n" << r.log;
    // Only the log is searched, not the script's output. StorePurchasingSuccess expects the whole
    // receipt in its flow and at the same time forbids "MIIstandinreceipt" in the log.
    for (const auto& text : c.logLacks)
        EXPECT_EQ(r.log.find(text), std::string::npos) << "log shows: " << text << "\n" << r.log;
    for (const auto& j : c.journal) {
        // An entry counts when being an answer agrees with j.answers; one without a "kind" is
        // taken as a non-answer. In GoogleNoAnswerThenRetry two logins are sent and one is
        // answered, so the same class and method give 2 with answers false and 1 with answers
        // true.
        std::size_t n = 0;
        for (const auto& e : r.Entries(j.className, j.method))
            if ((e.value("kind", "") == "answer") == j.answers) ++n;
        EXPECT_EQ(n, j.count) << j.className << "." << j.method << (j.answers ? " answers" : "");
    }
}

// The case name becomes the end of the test's name, so it must be unique in the list and hold only
// letters, digits and underscores; GoogleTest refuses to run otherwise.
INSTANTIATE_TEST_SUITE_P(Flows, PlatformFlowTest, ::testing::ValuesIn(Cases()),
                         [](const auto& info) { return info.param.name; });

}  // namespace
