// Whole-program runs of the platform services across starts and at start-up: purchases the
// store reports while the program is not running, or that the scripts did not confirm, reach
// the scripts on the next start once; the start-up component calls the analytics, attribution
// and social services in order; personal data reaches the log only in the test mode.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "e2e/platform_world.h"

namespace {

using e2e::PlatformRunResult;
using e2e::PlatformWorld;

// The store billing seen from the scripts: each purchase handed over is shown with its order
// id, and confirmed when CONFIRM is set.
const std::string kBilling = R"(
    IAPHelper.RegisterIAPLuaOnlineNewHandler(function(json)
        local p = cjson.decode(json)
        say("verify", p.orderId)
        if CONFIRM then IAPHelper.ConfirmPurchaseEx(p.productId, p.purchaseToken) end
    end)
    IAPHelper.InitPriceItems('["gem_100"]')
    coroutine.step(10)
)";

std::string Ledger(const PlatformWorld& world) {
    return testsupport::ReadFile(world.Package().Home() / "device" / "billing-ledger.json");
}

TEST(PlatformRunsTest, APurchaseMadeWhileNotRunningIsDeliveredOnTheNextStartOnce) {
    PlatformWorld world;
    const std::string profile =
        R"({"billing": {"pendingAtStart": [{"productId": "gem_100", "orderId": "GPA.outside-1"}]}})";
    // The scripts do not confirm it: every start hands it over once more, once.
    for (int run = 0; run < 2; ++run) {
        PlatformRunResult r = world.Run(kBilling, profile);
        ASSERT_TRUE(r.process.Exited(0)) << r.process.err;
        EXPECT_EQ(r.Flow(), (std::vector<std::string>{"verify GPA.outside-1", "done"}))
            << "run " << run << "\n"
            << r.process.out;
    }
    PlatformRunResult confirmed = world.Run("CONFIRM = true\n" + kBilling, profile);
    EXPECT_EQ(confirmed.Flow(), (std::vector<std::string>{"verify GPA.outside-1", "done"}));
    EXPECT_NE(Ledger(world).find("\"GPA.outside-1\""), std::string::npos);
    // Confirmed: the same profile on a later start adds nothing, and nothing is handed over.
    PlatformRunResult after = world.Run(kBilling, profile);
    EXPECT_EQ(after.Flow(), std::vector<std::string>{"done"}) << after.process.out;
}

TEST(PlatformRunsTest, APurchaseTheScriptsDidNotConfirmComesBackOnTheNextStart) {
    PlatformWorld world;
    const std::string buy = kBilling + R"(
        IAPHelper.BuyItemEx("gem_100", "p", "a")
        coroutine.step(10)
    )";
    PlatformRunResult first = world.Run(buy, "{}");
    ASSERT_TRUE(first.process.Exited(0)) << first.process.err;
    const std::vector<std::string> lines = first.Flow();
    ASSERT_EQ(lines.size(), 2u) << first.process.out;
    const std::string order = lines[0].substr(std::string("verify ").size());
    ASSERT_EQ(order.rfind("GPA.", 0), 0u) << lines[0];

    PlatformRunResult second = world.Run("CONFIRM = true\n" + kBilling, "{}");
    EXPECT_EQ(second.Flow(), (std::vector<std::string>{"verify " + order, "done"}));
    PlatformRunResult third = world.Run(kBilling, "{}");
    EXPECT_EQ(third.Flow(), std::vector<std::string>{"done"});
}

TEST(PlatformRunsTest, StartUpCallsAnalyticsAttributionAndSocialInOrder) {
    struct Case {
        const char* profile;
        const char* logLine;  // empty: the dependency check succeeds
    };
    for (const Case& c :
         {Case{"{}", ""},
          Case{R"({"analytics": {"dependencies": {"outcome": "failure", "code": 3}}})",
               "Could not resolve all Firebase dependencies: 3"}}) {
        PlatformWorld world;
        world.Config(R"({"sdkKeys": {"appsFlyerDevKey": "Qz8TnRv2KcHw4YfB1mXsDa"}})");
        PlatformRunResult r = world.Run("", c.profile);
        ASSERT_TRUE(r.process.Exited(0)) << r.process.err;
        std::vector<std::string> calls;
        for (const auto& e : r.journal)
            if (e.value("kind", "") == "sdk")
                calls.push_back(e.value("class", "") + "." + e.value("method", ""));
        ASSERT_GE(calls.size(), 5u);
        EXPECT_EQ(std::vector<std::string>(calls.begin(), calls.begin() + 5),
                  (std::vector<std::string>{"Analytics.CheckAndFixDependenciesAsync",
                                            "Attribution.SetDebugLog", "Attribution.Init",
                                            "Attribution.Start", "Social.Init"}));
        auto init = r.Entries("Attribution", "Init");
        ASSERT_EQ(init.size(), 1u);
        EXPECT_EQ(init[0]["args"], base::Json::array({"Qz8TnRv2KcHw4YfB1mXsDa", ""}));
        // The dependency check answers on the SDK's own thread.
        auto answer = r.Entries("Analytics", "CheckAndFixDependenciesAsync");
        ASSERT_EQ(answer.size(), 2u);
        EXPECT_EQ(answer[1]["thread"], "host");
        const bool ok = std::string(c.logLine).empty();
        EXPECT_EQ(r.Entries("Analytics", "InitializeDefaultApp").size(), ok ? 1u : 0u);
        EXPECT_EQ(r.Entries("Social", "ActivateApp").size(), 1u);
        if (!ok) {
            EXPECT_NE(r.log.find(c.logLine), std::string::npos) << r.log;
        }
    }
}

TEST(PlatformRunsTest, PersonalDataReachesTheLogOnlyInTheTestMode) {
    const std::string profile =
        R"({"appleSignIn": {"login": {"user": "a-1", "email": "pat@example.com", "fullName": "Pat Doe"}}})";
    const std::string body = R"(
        local r = AppleSignInManager.Instance:LogIn()
        waitUntil(function() return r:IsDone() end, 30)
    )";
    for (bool testMode : {false, true}) {
        PlatformWorld world;
        world.Config(R"({"markerFileName": "lanternquiver"})");
        if (testMode)
            testsupport::WriteFile(world.Package().PersistentData() / "lanternquiver", "");
        PlatformRunResult r = world.Run(body, profile, "ios");
        ASSERT_TRUE(r.process.Exited(0)) << r.process.err;
        EXPECT_EQ(r.log.find("Email: pat@example.com") != std::string::npos, testMode) << r.log;
        EXPECT_EQ(r.log.find("Name: Pat Doe") != std::string::npos, testMode);
        EXPECT_EQ(r.log.find("Email: (hidden)") != std::string::npos, !testMode);
    }
}

}  // namespace
