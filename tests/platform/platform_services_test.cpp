// The platform services in one process: how each reads the host's answers (good, failed and
// malformed ones), the purchases held until the scripts are ready and handed over once, the
// payment channels' and the App Store receipt's hand-over to the scripts' functions, the ad
// reload delays on the virtual clock, and the component singleton.

#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <regex>
#include <string>
#include <vector>

#include "bridge/lua_state.h"
#include "core/app_facade.h"
#include "device/device.h"
#include "device/social_service.h"
#include "engine/log.h"
#include "engine/object.h"
#include "engine/scene.h"
#include "engine/scene_manager.h"
#include "platform/ads/sharp_adv_manager.h"
#include "platform/log_privacy.h"
#include "platform/platform_utils_sharp.h"
#include "platform/purchase/iap_helper.h"
#include "platform/purchase/iap_manager_alipay.h"
#include "platform/purchase/iap_manager_android.h"
#include "platform/purchase/iap_manager_wxpay.h"
#include "platform/signin/google_sign_in_manager.h"
#include "platform/signin/login_manager.h"
#include "platform/signin/login_mode_selector.h"
#include "scripting/scripting_fixture.h"
#include "support/shell/shell_world.h"
#include "support/test_support.h"

namespace {

using testsupport::PrintTo;

using scriptingtest::LogLines;
using shell::GoogleSignInManager;
using testsupport::ShellWorld;

// --- Google sign-in answers --------------------------------------------------------------

struct SignInCase {
    const char* name;
    const char* answer;
    bool loggedIn;
    const char* userId;  // after the answer; the earlier sign-in's "g-0" when it keeps it
    const char* error;   // the one error line, or empty
};

class GoogleAnswer : public ::testing::TestWithParam<SignInCase> {};

// Each row presets the static fields as an earlier, still signed-in session with a login under
// way. A refused answer must therefore actively lower LoggedIn, and userId shows whether the
// answer overwrote it. The fields are static and outlive a row, so each row sets all four again.
TEST_P(GoogleAnswer, EndsTheWaitAndFillsTheFieldsOnlyFromAWellFormedSuccess) {
    const SignInCase& c = GetParam();
    GoogleSignInManager::LoggedIn = true;
    GoogleSignInManager::userId = "g-0";
    GoogleSignInManager::tokenString = "t-0";
    GoogleSignInManager::isLogging = true;
    LogLines log;
    GoogleSignInManager::LoginCallBack(c.answer);
    EXPECT_FALSE(GoogleSignInManager::isLogging);
    EXPECT_EQ(GoogleSignInManager::LoggedIn, c.loggedIn);
    EXPECT_EQ(GoogleSignInManager::userId, c.userId);
    // The error text is matched by a fragment, but the number of errors exactly: none for an
    // understood answer, one for a malformed one.
    const auto errors = log.Of(engine::LogType::Error);
    if (std::string(c.error).empty()) {
        // The streamed front() is evaluated only when the expectation fails, which means the
        // vector has an element, so an empty vector is never read here.
        EXPECT_TRUE(errors.empty()) << errors.front();
    } else {
        // A fatal check, because the next line reads errors[0].
        ASSERT_EQ(errors.size(), 1u);
        EXPECT_NE(errors[0].find(c.error), std::string::npos) << errors[0];
    }
    // The token "t-1" may not appear in a log line of whatever level, on success or failure. The
    // rows that carry a token but are refused matter most, since an error line that quoted the raw
    // answer would reveal it.
    for (const auto& line : log.All()) EXPECT_EQ(line.message.find("t-1"), std::string::npos);
}

// A well-formed refusal ("isSuccess": false) logs no error, while each malformed answer logs one;
// both leave userId at "g-0". Types are strict: the text "true" is no verdict and the number 7 is
// no id. The row's name becomes the test's name, so it must be unique and made of letters and
// digits.
INSTANTIATE_TEST_SUITE_P(
    Answers, GoogleAnswer,
    ::testing::Values(
        SignInCase{"Success", R"({"isSuccess": true, "idToken": "t-1", "gPlusId": "g-1"})", true,
                   "g-1", ""},
        SignInCase{"FailureKeepsTheOldValues", R"({"isSuccess": false, "idToken": "t-1"})", false,
                   "g-0", ""},
        SignInCase{"NotJson", "isSuccess=true", false, "g-0", "is not JSON"},
        SignInCase{"NotAnObject", "[true]", false, "g-0", "is not a JSON object"},
        SignInCase{"NoVerdict", R"({"idToken": "t-1"})", false, "g-0", "\"isSuccess\" is missing"},
        SignInCase{"VerdictAsText", R"({"isSuccess": "true"})", false, "g-0",
                   "\"isSuccess\" is missing or not true/false"},
        SignInCase{"TokenMissing", R"({"isSuccess": true, "gPlusId": "g-1"})", false, "g-0",
                   "needs \"idToken\" and \"gPlusId\""},
        SignInCase{"IdOfWrongType", R"({"isSuccess": true, "idToken": "t-1", "gPlusId": 7})", false,
                   "g-0", "needs \"idToken\" and \"gPlusId\""}),
    [](const auto& info) { return info.param.name; });

// --- store billing ----------------------------------------------------------------------

struct ProductListCase {
    const char* name;
    const char* answer;
    // Holds only what this answer adds; the test puts the price loaded beforehand on top.
    std::map<std::string, std::string> prices;
    const char* error;
};

class ProductList : public ::testing::TestWithParam<ProductListCase> {};

TEST_P(ProductList, FillsThePriceTableFromWellFormedEntriesOnly) {
    const ProductListCase& c = GetParam();
    // The world comes first because GetInstance puts its component on an object in the runtime's
    // persistent scene.
    ShellWorld env;
    auto* billing = shell::IAPManagerAndroid::GetInstance();
    ASSERT_NE(billing, nullptr);
    // Loads one price beforehand, so the comparison below shows that an answer adds to the table.
    // Neither an empty list nor a malformed answer may wipe what was known.
    billing->OnLoadProductList(R"({"list": [{"productId": "old", "price": "$9"}]})");
    // Created after the first answer, so the error count below is about c.answer.
    LogLines log;
    billing->OnLoadProductList(c.answer);
    std::map<std::string, std::string> expected = c.prices;
    // emplace leaves an existing key alone, so a row that listed "old" itself would keep its own
    // price. For TheLaterDuplicateWins the expected table is {"a": "$2", "old": "$9"}.
    expected.emplace("old", "$9");
    EXPECT_EQ(billing->PriceTable(), expected);
    // An unknown product gives no value at all, which a caller can tell from an empty price text.
    EXPECT_EQ(billing->GetLocalizedPriceString("unknown"), std::nullopt);
    const auto errors = log.Of(engine::LogType::Error);
    if (std::string(c.error).empty()) {
        EXPECT_TRUE(errors.empty());
    } else {
        ASSERT_EQ(errors.size(), 1u);
        EXPECT_NE(errors[0].find(c.error), std::string::npos) << errors[0];
    }
}

// Bad entries cost only themselves and share one error line. In BadEntriesAreSkipped four entries
// arrive: "a" is kept, while one without a price, a bare string and one with a null id are counted
// as "3 list entries". Numbers are accepted and turned into text, so 42 becomes the key "42" and
// 0.99 the price "0.99".
INSTANTIATE_TEST_SUITE_P(
    Answers, ProductList,
    ::testing::Values(
        ProductListCase{"TheLaterDuplicateWins",
                        R"({"list": [{"productId": "a", "price": "$1"},
                                     {"productId": "a", "price": "$2"}]})",
                        {{"a", "$2"}},
                        ""},
        ProductListCase{"AnEmptyList", R"({"list": []})", {}, ""},
        ProductListCase{"NotJson", "<html>", {}, "is not JSON"},
        ProductListCase{
            "NoList", R"({"isSuccess": false, "responseCode": 2})", {}, "has no \"list\" array"},
        ProductListCase{"ListOfWrongType", R"({"list": {"a": "$1"}})", {}, "has no \"list\""},
        ProductListCase{"BadEntriesAreSkipped",
                        R"({"list": [{"productId": "a", "price": "$1"}, {"productId": "b"},
                                     "c", {"productId": null, "price": "$3"}]})",
                        {{"a", "$1"}},
                        "3 list entries"},
        ProductListCase{"NumbersReadAsText",
                        R"({"list": [{"productId": 42, "price": 0.99}]})",
                        {{"42", "0.99"}},
                        ""}),
    [](const auto& info) { return info.param.name; });

// No script machine is started and InitList is not called, so each report stays in the manager's
// list, where the test can read it.
TEST(HeldPurchases, AreKeptInArrivalOrderAndEachPurchaseOnce) {
    ShellWorld env;
    auto* billing = shell::IAPManagerAndroid::GetInstance();
    const std::vector<std::string> reports = {
        R"({"orderId": "A", "purchaseToken": "ta"})",
        R"({"orderId": "B", "purchaseToken": "tb"})",
        R"({"orderId": "A", "purchaseToken": "ta", "acknowledged": false})",  // A again
        R"({"orderId": "C"})",
        R"({"orderId": "C"})",                         // C again, by order id
        R"({"isSuccess": false, "responseCode": 1})",  // failures name no purchase
        R"({"isSuccess": false, "responseCode": 1})",
        "not json",
    };
    for (const auto& r : reports) billing->OnPurchaseCallback(r);
    // Eight reports arrive and six stay. reports[2] goes although its text differs from
    // reports[0], so the purchase is recognised by its fields and not by comparing whole texts.
    // reports[6] stays although it equals reports[5], because nothing in it identifies a purchase
    // and dropping it could lose an answer. Unreadable text is held as well.
    EXPECT_EQ(billing->ItemsToVerifyOnline(),
              (std::vector<std::string>{reports[0], reports[1], reports[3], reports[5], reports[6],
                                        reports[7]}));
    // Receiving reports does not by itself mark the scripts as ready; the list waits for InitList.
    EXPECT_FALSE(billing->_luaReady);
}

// --- the scripts' functions -------------------------------------------------------------

struct HandOverCase {
    const char* name;
    // Runs after the recorders are registered, so the calls it causes land in the scripts' table.
    std::function<void()> act;
    const char* calls;  // what the scripts' functions received, in order
};

class HandOver : public ::testing::TestWithParam<HandOverCase> {};

// The scripts' three handlers are replaced by recorders, the row's action plays the store's or
// channel's answer, and the recorded calls are compared as one text.
TEST_P(HandOver, TheScriptsFunctionsReceiveWhatTheStoreOrChannelAnswered) {
    ShellWorld env;
    bridge::LuaState& lua = env.StartVm();
    // record(kind) builds a handler that stores each call as its kind and arguments joined by
    // spaces, so verify("T-1", 1) becomes "verify T-1 1". select("#", ...) also counts nil
    // arguments, so a nil would show up as "nil" and not cut the list short. tostring makes a
    // number and its text look alike.
    lua.DoString(R"(
        calls = {}
        local function record(kind)
            return function(...)
                local parts = { kind }
                for i = 1, select("#", ...) do parts[#parts + 1] = tostring((select(i, ...))) end
                calls[#calls + 1] = table.concat(parts, " ")
            end
        end
        IAPHelper.Init(record("finished"), record("failed"))
        IAPHelper.RegisterIAPLuaOnlineNewHandler(record("verify"))
    )");
    GetParam().act();
    // Joining with " | " checks number and order together: a missing, extra or swapped call
    // changes the text.
    EXPECT_EQ(lua.DoString<std::string>("return table.concat(calls, ' | ')"), GetParam().calls);
}

// The channel's number goes along with what it answered: 1 in the Alipay rows and 2 in the Wxpay
// row. Held store purchases arrive as the report text alone. Failures carry a small JSON reason
// first and then the raw answer.
INSTANTIATE_TEST_SUITE_P(
    Answers, HandOver,
    ::testing::Values(
        HandOverCase{"AlipayPaid",
                     [] {
                         // Only the trade number is taken out of the answer and passed on, with
                         // the channel number; the code and the sign do not reach the handler.
                         shell::IAPManagerAlipay::GetInstance()->OnPurchaseCallback(
                             R"({"alipay_trade_app_pay_response": {"out_trade_no": "T-1",
                                 "code": "10000"}, "sign": "s"})");
                     },
                     "verify T-1 1"},
        HandOverCase{"AlipayTradeNumberAsNumber",
                     [] {
                         // A numeric trade number is accepted and passed on as 77. The row has no
                         // "code", so the presence of a usable trade number is enough to reach the
                         // verify handler.
                         shell::IAPManagerAlipay::GetInstance()->OnPurchaseCallback(
                             R"({"alipay_trade_app_pay_response": {"out_trade_no": 77}})");
                     },
                     "verify 77 1"},
        HandOverCase{"AlipayNotPaid",
                     [] {
                         // Readable JSON without the response object counts as NotPaid, in
                         // contrast to the InvalidAnswer rows below.
                         shell::IAPManagerAlipay::GetInstance()->OnPurchaseCallback(
                             R"({"resultStatus": "6001"})");
                     },
                     R"(failed {"reason":"NotPaid","payType":1} {"resultStatus": "6001"})"},
        HandOverCase{
            "AlipayWithoutTradeNumber",
            [] {
                // The response object is there, but its trade number is itself an object, which is
                // neither text nor number, so the reason is InvalidAnswer.
                shell::IAPManagerAlipay::GetInstance()->OnPurchaseCallback(
                    R"({"alipay_trade_app_pay_response": {"out_trade_no": {}}})");
            },
            R"(failed {"reason":"InvalidAnswer","payType":1} {"alipay_trade_app_pay_response": {"out_trade_no": {}}})"},
        HandOverCase{"AlipayNotJson",
                     [] { shell::IAPManagerAlipay::GetInstance()->OnPurchaseCallback("500"); },
                     R"(failed {"reason":"InvalidAnswer","payType":1} 500)"},
        HandOverCase{
            "WxpayWholeText",
            [] { shell::IAPManagerWxpay::GetInstance()->OnPurchaseCallback(R"({"errCode":-2})"); },
            R"(verify {"errCode":-2} 2)"},
        HandOverCase{
            "AppStoreReceiptSplitAtTheMarker",
            [] {
                // The text before "[developerPayload]" becomes receiptData and the text after it
                // the payload: "R-DATA" and "order-5". The marker itself is dropped.
                shell::IAPHelper::VerifyPurchaseIOS("gem", "T-5",
                                                    "R-DATA[developerPayload]order-5");
            },
            R"(finished {"productId":"gem","transactionId":"T-5","receiptData":"R-DATA","payload":"order-5"})"},
        HandOverCase{
            "AppStoreReceiptWithoutTheMarker",
            [] { shell::IAPHelper::VerifyPurchaseIOS("gem", "T-6", "R-DATA"); },
            R"(finished {"productId":"gem","transactionId":"T-6","receiptData":"","payload":""})"},
        HandOverCase{
            "HeldPurchasesReachTheScriptsWhenTheyAreReady",
            [] {
                // Two purchases arrive before the scripts are ready, so they are held in the order
                // "a", "b".
                auto* billing = shell::IAPManagerAndroid::GetInstance();
                billing->OnPurchaseCallback(R"({"purchaseToken":"a"})");
                billing->OnPurchaseCallback(R"({"purchaseToken":"b"})");
                // Hands the held purchases over in arrival order. From here on a new purchase goes
                // straight to the verify handler, as "c" does.
                billing->InitList("[]");
                billing->OnPurchaseCallback(R"({"purchaseToken":"c"})");
                // "a" was already handed over, and its repeat adds no fourth call. What has been
                // seen must therefore be remembered beyond the hand-over, not only while a
                // purchase is held.
                billing->OnPurchaseCallback(R"({"purchaseToken":"a"})");
            },
            R"(verify {"purchaseToken":"a"} | verify {"purchaseToken":"b"} | verify {"purchaseToken":"c"})"}),
    [](const auto& info) { return info.param.name; });

TEST(WxpayPurchase, APaymentRequestLackingAKeyIsRefused) {
    ShellWorld env;
    auto* wxpay = shell::IAPManagerWxpay::GetInstance();
    // The request with all seven keys. It has to pass first, so that each refusal below can only
    // come from the key taken out.
    base::Json request{{"appid", "a"},       {"prepayid", "p"}, {"noncestr", "n"},
                       {"timestamp", "1"},   {"sign", "s"},     {"partnerid", "pa"},
                       {"out_trade_no", "o"}};
    EXPECT_NO_THROW(wxpay->Purchase("gem", base::DumpJson(request)));
    for (const char* key :
         {"appid", "prepayid", "noncestr", "timestamp", "sign", "partnerid", "out_trade_no"}) {
        // A fresh copy for each round, so exactly one key is missing at a time.
        base::Json lacking = request;
        lacking.erase(key);
        EXPECT_THROW(wxpay->Purchase("gem", base::DumpJson(lacking)), std::invalid_argument) << key;
    }
    // Text that is not JSON is refused with the same exception type as a missing key, so callers
    // need one handler for both.
    EXPECT_THROW(wxpay->Purchase("gem", "appid=a"), std::invalid_argument);
}

// --- rewarded ads -----------------------------------------------------------------------

TEST(RewardedAds, ReloadDelaysDoubleUpToSixtyFourSecondsAndALoadResetsThem) {
    // The delay is 2 to the power of the attempt, capped at 64 s: attempt 1 gives 2 and attempt 6
    // gives 64. Attempt 40 would be far beyond that and checks that the cap holds for large
    // counts.
    EXPECT_EQ(shell::SharpAdvManager::RetryDelay(1), 2);
    EXPECT_EQ(shell::SharpAdvManager::RetryDelay(6), 64);
    EXPECT_EQ(shell::SharpAdvManager::RetryDelay(40), 64);

    // Seven failed loads, a good one, then (after an ad was shown) a failure and a good one.
    ShellWorld env(ShellWorld::Options().Device(R"({"ads": {"load": [
        "failure", "failure", "failure", "failure", "failure", "failure", "failure",
        "success", "failure", "success"]}})"));
    device::Device phone(*env.app, device::DeviceOptions{false});
    phone.AttachTo(*env.runtime);
    auto* ads = shell::SharpAdvManager::GetInstance();
    ads->Init();
    // The journal has one entry for each load and another for its answer, so n finished loads give
    // 2n entries.
    auto loads = [&] { return phone.GetJournal().Find("AdMediation", "LoadRewardedAd"); };
    // The seven waits add up to 190 virtual seconds (2+4+8+16+32+64+64). The upper bound on rounds
    // ends the loop if reloading ever stops, and the size check after it then fails.
    for (int i = 0; i < 4000 && loads().size() < 16; ++i) env.Frames();
    ASSERT_EQ(loads().size(), 16u) << "8 loads and their answers";
    EXPECT_TRUE(ads->IsVideoAdReady());
    // The eighth load succeeded, so the count of failures is back to zero; the last wait below
    // depends on this.
    EXPECT_EQ(ads->retryAttempt, 0);
    // Showing the ad uses it up and leads to a new load. That one fails and is tried again, which
    // adds two loads and their answers: 16 + 4 = 20 entries.
    ads->Play({});
    for (int i = 0; i < 100 && loads().size() < 20; ++i) env.Frames();
    ASSERT_EQ(loads().size(), 20u);

    // Seconds from each failed load's answer to the next load, on the virtual clock.
    std::vector<double> waits;
    const auto all = loads();
    // Loads and answers alternate, so the odd indexes are answers. The bound leaves out the last
    // answer, which has no load after it to measure against.
    for (std::size_t i = 1; i + 1 < all.size(); i += 2) {
        // A successful answer starts no retry delay; the load that follows the eighth answer comes
        // from Play, so its gap is not a wait.
        if (all[i].result.value("outcome", "") != "failure") continue;
        waits.push_back(static_cast<double>(all[i + 1].frame - all[i].frame) *
                        testsupport::ShellWorld::kDt);
    }
    // The seventh failure would wait 128 s without the cap. The final 2 shows that the successful
    // load started the doubling afresh.
    EXPECT_EQ(waits, (std::vector<double>{2, 4, 8, 16, 32, 64, 64, 2}));
}

TEST(RewardedAds, TheImpressionReportNamesMissingCreativeAndPlacement) {
    device::AdMediationService::AdInfo info;
    info.adUnitId = "unit";
    info.networkName = "net";
    info.revenue = 0.015;
    info.revenuePrecision = "estimated";
    const auto params = shell::SharpAdvManager::ImpressionParameters(info, "2024-01-02 03:04:05");
    std::vector<std::string> names;
    for (const auto& [k, v] : params) names.push_back(k);
    // The parameters form an ordered list of pairs, and the indexes 4, 5 and 6 used below rely on
    // this order.
    EXPECT_EQ(names, (std::vector<std::string>{"ad_format", "ad_platform", "ad_unit_id",
                                               "ad_network", "ad_creative_id", "ad_placement",
                                               "ad_revenue", "ad_revenue_precision", "timestamp"}));
    EXPECT_EQ(params[4].second, "unknown");
    EXPECT_EQ(params[5].second, "default");
    // The revenue stays a number in the parameters; RevenueText, checked at the end, makes the
    // text form.
    EXPECT_EQ(params[6].second, 0.015);
    info.creativeIdentifier = "cr";
    info.placement = "shop";
    const auto named = shell::SharpAdvManager::ImpressionParameters(info, "t");
    EXPECT_EQ(named[4].second, "cr");
    EXPECT_EQ(named[5].second, "shop");
    // The text has no padding: 0.015 gives "0.015" and 2 gives "2", without a decimal point or
    // trailing zeros.
    EXPECT_EQ(shell::SharpAdvManager::RevenueText(0.015), "0.015");
    EXPECT_EQ(shell::SharpAdvManager::RevenueText(2), "2");
}

// --- the social analytics events ---------------------------------------------------------

struct SocialEventCase {
    const char* name;
    const char* script;
    const char* method;  // of the social stand-in
    base::Json args;     // as its journal has them
};

class SocialEvents : public ::testing::TestWithParam<SocialEventCase> {};

TEST_P(SocialEvents, ReachTheSocialServiceAsTheScriptsSentThem) {
    ShellWorld env;
    device::Device phone(*env.app, device::DeviceOptions{false});
    bridge::LuaState& lua = env.StartVm();
    lua.DoString(GetParam().script);
    // Looks up the whole class without a method name, so a second call to another of its methods
    // would also break the count of one.
    const auto entries = phone.GetJournal().Find(device::SocialService::kClass);
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].method, GetParam().method);
    EXPECT_EQ(entries[0].args, GetParam().args) << entries[0].args.dump();
}

// What the script leaves out is filled in on the way: a purchase gets "USD" and an empty parameter
// object. TrackEvent sends null as the second argument and its table as an object. The level event
// wraps its number, so 12 arrives as {"level": 12}.
INSTANTIATE_TEST_SUITE_P(
    Calls, SocialEvents,
    ::testing::Values(
        SocialEventCase{"PurchaseInDollarsWithoutParameters", "FacebookManager.LogPurchase(2.5)",
                        "LogPurchase", base::Json::array({2.5, "USD", base::Json::object()})},
        SocialEventCase{
            "EventWithItsParameters",
            "FacebookManager.TrackEvent('tutorial_done', { step = 3, stage = 'intro' })",
            "LogAppEvent",
            base::Json::array({"tutorial_done", nullptr,
                               base::Json{{"stage", "intro"}, {"step", 3}}})},
        SocialEventCase{"EventWithoutParameters", "FacebookManager.TrackEvent('opened')",
                        "LogAppEvent",
                        base::Json::array({"opened", nullptr, base::Json::object()})},
        SocialEventCase{
            "LevelAchieved",
            "FacebookManager.TrackLevelAchievedEvent('fb_mobile_level_achieved', 12)",
            "LogAppEvent",
            base::Json::array({"fb_mobile_level_achieved", nullptr, base::Json{{"level", 12}}})}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(LoginModeSelectorTest, OneKeyLoginShowsItsViewInPlaceOfTheSelector) {
    ShellWorld env;
    auto* oneKey = engine::SceneObject::Create("OneKeyLogin");
    // Hidden beforehand, so that being active afterwards can only come from UseOneKeyLogin.
    oneKey->SetActive(false);
    auto* selector =
        engine::SceneObject::Create("Selector")->AddComponent<shell::LoginModeSelector>();
    selector->OneKeyLoginMode = engine::Handle<engine::SceneObject>(oneKey);
    selector->UseOneKeyLogin();
    EXPECT_TRUE(oneKey->ActiveSelf());
    EXPECT_FALSE(selector->Owner().ActiveSelf());

    // Without a view to show the selector still goes.
    auto* alone = engine::SceneObject::Create("Alone")->AddComponent<shell::LoginModeSelector>();
    alone->UseOneKeyLogin();
    EXPECT_FALSE(alone->Owner().ActiveSelf());
}

// --- what reaches the log ---------------------------------------------------------------

TEST(LogPrivacyTest, PersonalDataOnlyInTheTestModeAndSecretsNever) {
    ShellWorld env;
    auto* login = shell::LoginManager::GetInstance();
    ASSERT_NE(login, nullptr);
    for (bool testMode : {false, true}) {
        // The mode is shared by the whole process, so both values are set explicitly here and it
        // is put back to false after the loop.
        shell::LogPrivacy::SetTestMode(testMode);
        LogLines log;
        // The phone number goes through the real login call, so this checks the line that
        // LoginManager itself writes and not only the LogPrivacy helpers below.
        login->SendVerifyCode("13800000000", {});
        const std::string shown = testMode ? "13800000000" : "(hidden)";
        EXPECT_TRUE(log.Has(engine::LogType::Log, "LoginManager SendVerifyCode : " + shown))
            << testMode;
        EXPECT_EQ(shell::LogPrivacy::Personal("a@b.example"),
                  testMode ? "a@b.example" : "(hidden)");
        // Expected inside the loop without regard to testMode: a secret is masked in both modes,
        // unlike personal data.
        EXPECT_EQ(shell::LogPrivacy::Secret("tok-123"), "***");
    }
    shell::LogPrivacy::SetTestMode(false);
}

// --- the component singleton -------------------------------------------------------------

TEST(ComponentSingleton, OneNamedObjectKeptAcrossScenesAndNoneOnceQuitting) {
    ShellWorld env;
    auto* first = shell::IAPManagerAndroid::GetInstance();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(shell::IAPManagerAndroid::GetInstance(), first);
    EXPECT_EQ(first->Owner().Name(), "Singleton-IAPManagerAndroid");
    EXPECT_EQ(engine::SceneObject::Find("Singleton-IAPManagerAndroid"), &first->Owner());
    // Being in the persistent scene is what keeps the object when other scenes are loaded and
    // unloaded.
    EXPECT_EQ(first->Owner().GetScene(), &env.runtime->Scenes().PersistentScene());

    // Gone and quitting: nothing new is made.
    engine::Object::DestroyImmediate(&first->Owner());
    // With the instance destroyed, GetInstance would otherwise make a new one; the flag stops it,
    // and it returns null. Callers that may run during shutdown have to allow for that.
    shell::AppFacade::isShuttingDown = true;
    EXPECT_EQ(shell::IAPManagerAndroid::GetInstance(), nullptr);
    EXPECT_EQ(engine::SceneObject::Find("Singleton-IAPManagerAndroid"), nullptr);
    // Lowered again so that the last call can show a new instance being made after the old one was
    // destroyed.
    shell::AppFacade::isShuttingDown = false;
    EXPECT_NE(shell::IAPManagerAndroid::GetInstance(), nullptr);
}

TEST(ComponentSingleton, AnApplicationThatQuitDoesNotStopTheNextInTheSameProcess) {
    {
        ShellWorld env;
        ASSERT_NE(shell::IAPManagerAndroid::GetInstance(), nullptr);
        // The world's end quits its application and destroys the instance.
    }
    // The second world needs an instance of its own, so neither the quitting flag nor a pointer to
    // the destroyed component may carry over from the first.
    ShellWorld next;
    auto* again = shell::IAPManagerAndroid::GetInstance();
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->Owner().Name(), "Singleton-IAPManagerAndroid");
}

}  // namespace
