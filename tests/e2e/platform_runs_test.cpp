// Whole-program runs of the platform services across starts and at start-up: purchases the
// store reports while the program is not running, or that the scripts did not confirm, reach
// the scripts on the next start once; the start-up component calls the analytics, attribution
// and social services in order; personal data reaches the log only in the test mode.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "device/purchase_ledger.h"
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

// Reads the same file that the kill test opens through PurchaseLedger, but as plain text, so a
// test can look for a quoted order id without parsing it.
std::string Ledger(const PlatformWorld& world) {
    return testsupport::ReadFile(world.Package().Home() / "device" / "billing-ledger.json");
}

// All four starts share one world and so one home directory, which is what carries the purchase
// state from run to run. The profile reports the same order id at every start, so only saved state
// can make the last start differ from the first.
TEST(PlatformRunsTest, APurchaseMadeWhileNotRunningIsDeliveredOnTheNextStartOnce) {
    PlatformWorld world;
    const std::string profile =
        R"({"billing": {"pendingAtStart": [{"productId": "gem_100", "orderId": "GPA.outside-1"}]}})";
    // The scripts do not confirm it: every start hands it over once more, once.
    for (int run = 0; run < 2; ++run) {
        // Flow() is compared as a whole list, so a second hand-over within one start fails as
        // surely as a missing one. The exit status is asserted first to show stderr when the run
        // itself broke.
        PlatformRunResult r = world.Run(kBilling, profile);
        ASSERT_TRUE(r.process.Exited(0)) << r.process.err;
        EXPECT_EQ(r.Flow(), (std::vector<std::string>{"verify GPA.outside-1", "done"}))
            << "run " << run << "\n"
            << r.process.out;
    }
    // CONFIRM is a Lua global that kBilling's handler reads when a purchase arrives. Setting it
    // ahead of kBilling means it is in place before the handler is registered; in the other runs
    // it is nil, which counts as false.
    PlatformRunResult confirmed = world.Run("CONFIRM = true\n" + kBilling, profile);
    EXPECT_EQ(confirmed.Flow(), (std::vector<std::string>{"verify GPA.outside-1", "done"}));
    // Confirming must not erase the order id from the ledger file: the next run meets the same
    // profile entry again and is expected to hand nothing over.
    EXPECT_NE(Ledger(world).find("\"GPA.outside-1\""), std::string::npos);
    // Confirmed: the same profile on a later start adds nothing, and nothing is handed over.
    PlatformRunResult after = world.Run(kBilling, profile);
    EXPECT_EQ(after.Flow(), std::vector<std::string>{"done"}) << after.process.out;
}

// Here every start has an empty profile, so an order that shows up in the second run can only come
// from what the first one left in the home directory.
TEST(PlatformRunsTest, APurchaseTheScriptsDidNotConfirmComesBackOnTheNextStart) {
    PlatformWorld world;
    // The purchase comes after kBilling so that the handler and the price list are set up first.
    // The ten extra steps leave frames for the answer, because the prelude quits as soon as Body
    // returns.
    const std::string buy = kBilling + R"(
        IAPHelper.BuyItemEx("gem_100", "p", "a")
        coroutine.step(10)
    )";
    PlatformRunResult first = world.Run(buy, "{}");
    ASSERT_TRUE(first.process.Exited(0)) << first.process.err;
    const std::vector<std::string> lines = first.Flow();
    // This has to stop the test on failure, since lines[0] is read next. The two expected lines
    // are the hand-over and "done".
    ASSERT_EQ(lines.size(), 2u) << first.process.out;
    // The order id is not known beforehand, so it is cut from the first run's output and expected
    // again in the second: "verify GPA.x" without its first 7 characters gives "GPA.x".
    const std::string order = lines[0].substr(std::string("verify ").size());
    // rfind with start position 0 can match only at the very beginning, so this is a prefix test.
    ASSERT_EQ(order.rfind("GPA.", 0), 0u) << lines[0];

    PlatformRunResult second = world.Run("CONFIRM = true\n" + kBilling, "{}");
    EXPECT_EQ(second.Flow(), (std::vector<std::string>{"verify " + order, "done"}));
    PlatformRunResult third = world.Run(kBilling, "{}");
    EXPECT_EQ(third.Flow(), std::vector<std::string>{"done"});
}

// A brakmor run in the background, stderr to a file, killed with SIGKILL at the end.
class Background {
  public:
    // The arguments are taken by value because the program path is put in front of them and execv
    // needs writable character pointers into strings that this copy owns.
    Background(std::vector<std::string> args, const std::filesystem::path& errFile)
        : errFile_(errFile) {
        args.insert(args.begin(), e2e::kBrakmor);
        pid_ = ::fork();
        if (pid_ == 0) {
            const int err = ::open(errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            const int null = ::open("/dev/null", O_WRONLY);
            ::dup2(err, STDERR_FILENO);
            ::dup2(null, STDOUT_FILENO);
            // The pointers lead into args, which must not change after this loop. execv finds the
            // end of the list by the null pointer added last. It returns only on failure, and
            // _exit then ends the child without running the test program's own exit handlers.
            std::vector<char*> argv;
            for (auto& a : args) argv.push_back(a.data());
            argv.push_back(nullptr);
            ::execv(argv[0], argv.data());
            ::_exit(127);
        }
    }
    // A failed ASSERT leaves the test body early; the destructor still ends the child then.
    ~Background() { Kill(); }
    // Polls stderr for `text` for up to about 30 s.
    bool WaitFor(const std::string& text) const {
        // The whole file is read anew on each try, so text that was only partly written at one
        // look is found at a later one. Running out of tries returns false and leaves the verdict
        // to the caller.
        for (int i = 0; i < 3000; ++i) {
            std::error_code ec;
            if (std::filesystem::exists(errFile_, ec) &&
                testsupport::ReadFile(errFile_).find(text) != std::string::npos)
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return false;
    }
    void Kill() {
        // Makes a second call harmless, such as the destructor's after an explicit Kill. The guard
        // also matters for kill itself, where a pid of -1 or 0 would address many processes
        // instead of one child. Past it, waitpid blocks until the child is gone, so nothing writes
        // to the ledger once Kill returns.
        if (pid_ <= 0) return;
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, nullptr, 0);
        pid_ = -1;
    }

  private:
    std::filesystem::path errFile_;
    // Above zero only while there is a child to end and reap; -1 before the fork and after Kill.
    pid_t pid_ = -1;
};

TEST(PlatformRunsTest, AKillWhileTheStoreSavesLosesNoPurchaseAndTheNextStartHandsThemOver) {
    // The buyer script counts hand-overs within its own start and confirms the even ones: after
    // four of them, the first and third are still pending. It loops forever, so the kill is what
    // ends it.
    PlatformWorld world;
    // Buys in every frame and confirms every second purchase: the ledger is saved all the time.
    const std::string buyer = std::string(e2e::kPlatformPrelude) + R"(
        function Body()
            local n = 0
            IAPHelper.RegisterIAPLuaOnlineNewHandler(function(json)
                local p = cjson.decode(json)
                n = n + 1
                if n % 2 == 0 then IAPHelper.ConfirmPurchaseEx(p.productId, p.purchaseToken) end
            end)
            IAPHelper.InitPriceItems('["gem_100"]')
            while true do
                IAPHelper.BuyItemEx("gem_100", "k", "a")
                coroutine.step()
            end
        end
    )";
    const auto ledgerFile = world.Package().Home() / "device" / "billing-ledger.json";
    std::size_t handedOver = 0;
    // Background starts the program directly, without world.Run and its testDevice argument, so
    // the home is marked here.
    testsupport::MarkTestDevice(world.Package().Home());
    for (int round = 0; round < 5; ++round) {
        // Written again in each round because world.Run below replaces Main.lua with its own
        // script.
        world.Package().Script("Main.lua", buyer);
        {
            Background run({"--package", world.Package().Root().string(), "--home",
                            world.Package().Home().string(), "--fixed-dt", "0.02"},
                           world.Package().Dir() / "err.txt");
            // Waiting for the first purchase keeps the kill from landing during start-up, before
            // there is anything to save. The text is matched letter for letter.
            ASSERT_TRUE(run.WaitFor("IAPManagerAndroid puchase gem_100"));
            // The delays are 3, 10, 17, 24 and 31 ms, so each round hits a different point of the
            // buying and saving.
            std::this_thread::sleep_for(std::chrono::milliseconds(7 * round + 3));
            run.Kill();
        }
        // Whatever moment the kill hit, the ledger reads back whole.
        std::set<std::string> pending;
        {
            // Opened only after the kill and closed at the end of this block, so the test's ledger
            // object and a running program never use the file at the same time.
            device::PurchaseLedger ledger(ledgerFile);
            for (const auto& p : ledger.Pending()) pending.insert(p.orderId);
        }
        ASSERT_FALSE(std::filesystem::exists(ledgerFile.string() + ".bad")) << "round " << round;
        // The next start hands every unconfirmed purchase over once.
        PlatformRunResult next = world.Run(R"(
            IAPHelper.RegisterIAPLuaOnlineNewHandler(function(json)
                local p = cjson.decode(json)
                say("verify", p.orderId)
                IAPHelper.ConfirmPurchaseEx(p.productId, p.purchaseToken)
            end)
            IAPHelper.InitPriceItems('["gem_100"]')
            coroutine.step(10)
        )",
                                           "{}");
        // A set drops duplicates, so comparing it with pending shows only that the right orders
        // came. The line count below shows that none came twice: three pending orders must give
        // three "verify" lines and "done", four in all.
        std::set<std::string> delivered;
        std::vector<std::string> lines = next.Flow();
        for (const auto& line : lines)
            if (line.rfind("verify ", 0) == 0) delivered.insert(line.substr(7));
        EXPECT_EQ(delivered, pending) << "round " << round;
        EXPECT_EQ(lines.size(), pending.size() + 1) << "each once";
        handedOver += delivered.size();
    }
    // If no round had left anything pending, the comparisons above would have held for empty sets
    // and proved nothing.
    EXPECT_GT(handedOver, 0u) << "the kills always came between purchases and confirmations";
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
        // With an empty body the script only adds the platform component and quits, so the calls
        // in the journal come from start-up and not from the test's script.
        PlatformRunResult r = world.Run("", c.profile);
        ASSERT_TRUE(r.process.Exited(0)) << r.process.err;
        std::vector<std::string> calls;
        for (const auto& e : r.journal)
            if (e.value("kind", "") == "sdk")
                calls.push_back(e.value("class", "") + "." + e.value("method", ""));
        // Must be an ASSERT, because begin() + 5 on a shorter list is undefined. Only the first
        // five calls are compared, since what follows depends on the outcome of the dependency
        // check.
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
        // One entry for the call and one for its answer, in that order; the index below relies on
        // both being there.
        ASSERT_EQ(answer.size(), 2u);
        EXPECT_EQ(answer[1]["thread"], "host");
        const bool ok = std::string(c.logLine).empty();
        // A failed check, code 3 in the second case, must keep the default app from being
        // initialized, while the social service is activated in both cases.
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
    // Each expectation compares "found in the log" with testMode, so one line demands absence in
    // the first pass and presence in the second. The second pass also proves that this sign-in
    // does produce the summary.
    for (bool testMode : {false, true}) {
        PlatformWorld world;
        world.Config(R"({"markerFileName": "lanternquiver"})");
        // The platform must be named for the Apple sign-in; the frame count is just the default,
        // spelled out to reach the last parameter.
        PlatformRunResult r = world.Run(body, profile, "ios", 2000, testMode);
        ASSERT_TRUE(r.process.Exited(0)) << r.process.err;
        // A player's device logs errors only, so the summary never reaches its log at all.
        EXPECT_EQ(r.log.find("Email: pat@example.com") != std::string::npos, testMode) << r.log;
        EXPECT_EQ(r.log.find("Name: Pat Doe") != std::string::npos, testMode);
        EXPECT_EQ(r.log.find("Apple User ID: a-1") != std::string::npos, testMode);
    }
}

}  // namespace

namespace {

// Runs the demo package itself instead of a generated script, and reads its report from stderr.
TEST(PlatformRunsTest, TheDemoBattleTestShowsTheServicesAndAProfileChangesTheOutcome) {
    struct Case {
        const char* profile;  // in demo/profiles; empty: the default phone
        // Each entry is looked for on its own, so their order is not checked. Some stop midway, as
        // at "(order GPA.", because the rest of the line is not fixed here.
        std::vector<std::string> lines;
    };
    const Case cases[] = {
        {"",
         {"Google sign-in: signed in as 104000000000000000001", "price of gem_pack_small: $0.99",
          "purchase: bought gem_pack_small (order GPA.", "rewarded ad: watched, reward granted",
          "showcase done"}},
        {"everything-refused.json",
         {"Google sign-in: not signed in", "purchase: not bought (store answer 7",
          "rewarded ad: closed before the reward", "showcase done"}},
        {"no-answers.json",
         {"Google sign-in: no answer from the host", "price of gem_pack_small: not offered",
          "purchase: no answer from the store", "rewarded ad: none ready", "showcase done"}},
    };
    for (const Case& c : cases) {
        // A new home for each case keeps purchases and sign-ins of one profile from showing up
        // under the next. At 0.02 s a frame, the 900 frames below make 18 s of program time.
        testsupport::TempDir home("brakmor-e2e-demo-platform");
        std::vector<std::string> args = {"--package",
                                         e2e::kDemoPackage.string(),
                                         "--home",
                                         home.Path().string(),
                                         "--battle-test",
                                         "--fixed-dt",
                                         "0.02",
                                         "--frames",
                                         "900"};
        // Tests the first character: an empty name leaves out --device, and the program uses its
        // default phone.
        if (*c.profile) {
            args.push_back("--device");
            args.push_back(
                (std::filesystem::path(BRAKMOR_SOURCE_DIR) / "demo" / "profiles" / c.profile)
                    .string());
        }
        auto r = e2e::Brakmor(args);
        ASSERT_TRUE(r.Exited(0)) << r.err;
        for (const auto& line : c.lines)
            EXPECT_NE(r.err.find("demo: platform: " + line), std::string::npos)
                << c.profile << ": " << line << "\n"
                << r.err;
    }
}

}  // namespace
