// The outside services' answers as the profile scripts them: the keys and their checks, one
// answer per call with the last one repeating, when and on which thread an answer arrives,
// and the store ledger that outlives a run (a crash in the middle of a save loses nothing).

#include "device/service_answer.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>

#include "base/files.h"
#include "device/android_host_classes.h"
#include "device/purchase_ledger.h"
#include "device_test_util.h"
#include "support/test_support.h"

namespace base {
// A stage prints as its number in test names and failures.
void PrintTo(AtomicWriteStage stage, std::ostream* os) {
    *os << "stage " << static_cast<int>(stage);
}
}  // namespace base

namespace {

using device::AnswerScript;
using device::Outcome;
using device::ServiceAnswer;
using devicetest::Phone;

// Each row breaks one key. Building the Phone must throw StartUpError, and its text must contain
// the row's fragment, so rewording a message means changing the fragment here.
TEST(ServiceProfile, WrongServiceKeysStopStartUpNamingTheKey) {
    struct Case {
        const char* profile;
        const char* mentions;
    };
    const Case cases[] = {
        {R"({"billing": []})", "\"billing\" must be an object"},
        {R"({"billing": {"buy": "success"}})", "\"billing.buy\" is not a key"},
        {R"({"billing": {"purchase": "granted"}})", "\"billing.purchase\": an answer is"},
        {R"({"billing": {"purchase": {"outcome": "maybe"}}})", "\"outcome\" must be"},
        {R"({"billing": {"purchase": {"delay": -2}}})", "\"delay\" must be"},
        {R"({"billing": {"purchase": {"frames": 1.5}}})", "\"frames\" must be"},
        {R"({"billing": {"purchase": {"code": "7"}}})", "\"code\" must be an integer"},
        {R"({"billing": {"purchase": []}})", "must not be empty"},
        {R"({"billing": {"catalog": [{"price": "$1"}]}})", "\"billing.catalog\" must be a list"},
        {R"({"billing": {"pendingAtStart": [{"productId": 7}]}})", "\"billing.pendingAtStart\""},
        {R"({"purchasing": {"products": [{"productId": "a"}]}})", "each with its \"id\""},
        {R"({"accountSignIn": {"signedIn": "no"}})", "\"accountSignIn.signedIn\" must be true"},
        {R"({"ads": {"show": [1]}})", "\"ads.show\": an answer is"},
    };
    for (const auto& c : cases) {
        try {
            Phone phone(c.profile);
            // Reached only when the constructor returned. ADD_FAILURE does not stop the test, so
            // the remaining rows still run and one pass shows each profile that was wrongly
            // accepted.
            ADD_FAILURE() << "accepted " << c.profile;
        } catch (const engine::StartUpError& e) {
            EXPECT_NE(std::string(e.what()).find(c.mentions), std::string::npos)
                << c.profile << " -> " << e.what();
        }
    }
}

TEST(ServiceProfile, AnswersAreHandedOutOnePerCallAndTheLastRepeats) {
    std::vector<ServiceAnswer> answers;
    std::string error;
    // The three elements cover the accepted shapes: a bare outcome name, an object with a failure
    // and its details, and an object without an outcome, which reads as a success.
    ASSERT_TRUE(AnswerScript::Parse(base::Json::parse(R"([
        "none",
        {"outcome": "failure", "code": -1009, "message": "offline", "frames": 2},
        {"idToken": "t-1", "delay": 0.5, "text": {"isSuccess": 1}}
    ])"),
                                    answers, error))
        << error;
    AnswerScript script(answers);
    // The fallback counts only for a script without answers. The empty script returns its Cancel,
    // while the filled one returns None although it is given the same fallback.
    ServiceAnswer fallback;
    fallback.outcome = Outcome::Cancel;
    EXPECT_EQ(AnswerScript().Next(fallback).outcome, Outcome::Cancel) << "nothing scripted";

    EXPECT_EQ(script.Next(fallback).outcome, Outcome::None);
    const ServiceAnswer failure = script.Next();
    EXPECT_EQ(failure.outcome, Outcome::Failure);
    EXPECT_EQ(failure.code, -1009);
    EXPECT_EQ(failure.message, "offline");
    EXPECT_EQ(failure.delayFrames, 2);
    // The third answer is the last one, so the third, fourth and fifth calls must all return it.
    for (int i = 0; i < 3; ++i) {
        const ServiceAnswer last = script.Next();
        EXPECT_EQ(last.outcome, Outcome::Success);
        EXPECT_EQ(last.Value("idToken", ""), "t-1");
        // The script has no such key, so Value returns its second argument.
        EXPECT_EQ(last.Value("gPlusId", "fallback"), "fallback");
        EXPECT_DOUBLE_EQ(last.delaySeconds, 0.5);
        EXPECT_TRUE(last.hasText);
        EXPECT_EQ(last.text, R"({"isSuccess":1})") << "JSON text is sent as its compact text";
    }
}

// When the host's answer to a sign-in reaches the main thread's message queue: the journal
// stamps the message with the frame in which it was sent.
TEST(ServiceDelivery, AnAnswerArrivesAfterItsDelayOnTheHostThreadOrNever) {
    struct Case {
        const char* name;
        const char* answer;
        std::optional<int> framesLater;  // nullopt: never
    };
    const Case cases[] = {
        {"next frame", R"("success")", 1},
        {"three frames", R"({"frames": 3})", 3},
        {"half a second at 0.25 s per frame", R"({"delay": 0.5})", 2},
        {"no answer", R"("none")", std::nullopt},
    };
    for (const Case& c : cases) {
        // The answer is pasted in as JSON text, which is why the plain names in the rows carry
        // their own quotes: the first row becomes {"accountSignIn": {"login": "success"}}.
        Phone phone(std::string(R"({"accountSignIn": {"login": )") + c.answer + "}}");
        // Two frames pass before the call, so the expected frame is a sum and a frame number
        // counted from zero cannot match by chance.
        phone.Frames(2);
        const std::int64_t asked = 2;
        phone.Device().Host().CallStatic(device::AndroidHostClasses::kGPlusHelper, "login");
        // Six frames are more than the longest wait in the rows, which is three, so a message that
        // has not been sent by now counts as never sent.
        phone.Frames(6);
        auto sent = phone.Device().GetJournal().Find("PlatformUtils", "OnGPlusSignIn");
        if (!c.framesLater) {
            EXPECT_TRUE(sent.empty()) << c.name;
            // Silence still leaves a trace: the journal has two entries for the call, and the
            // second carries the error. The row then ends here, as there is no message to check.
            auto noted =
                phone.Device().GetJournal().Find(device::AndroidHostClasses::kGPlusHelper, "login");
            ASSERT_EQ(noted.size(), 2u) << c.name;
            EXPECT_EQ(noted[1].error, "no answer") << c.name;
            continue;
        }
        ASSERT_EQ(sent.size(), 1u) << c.name;
        // With a delay of 0.5 s at 0.25 s per frame the message is due two frames later, so a call
        // in frame 2 is stamped with frame 4.
        EXPECT_EQ(sent[0].frame, asked + *c.framesLater) << c.name;
        EXPECT_EQ(sent[0].thread, "host") << c.name;
    }
}

// The parameter is the point inside the atomic write at which the simulated crash strikes.
class LedgerCrash : public ::testing::TestWithParam<base::AtomicWriteStage> {};

TEST_P(LedgerCrash, ACrashDuringASaveLeavesTheOldOrTheNewLedgerAndLosesNothing) {
    testsupport::TempDir dir("brakmor-ledger");
    const auto file = dir / "device" / "billing-ledger.json";
    // The tests look a purchase up by two of these values: Known takes the order, such as GPA.1,
    // while ConfirmToken and PendingWithToken take the token, such as tok-1.
    device::LedgerPurchase first{"GPA.1", "gem_100", "tok-1", "", "", 1};
    device::LedgerPurchase second{"GPA.2", "gem_500", "tok-2", "", "", 2};
    {
        // The first purchase is saved with no crash set, and the scope closes the ledger, so the
        // next one has to read it from the file.
        device::PurchaseLedger ledger(file);
        ASSERT_TRUE(ledger.Add(first));
    }
    {
        device::PurchaseLedger ledger(file);
        // Both changes below are made while the crash is set, so neither the new purchase nor the
        // confirmation can rely on a write that went undisturbed.
        base::ScopedAtomicWriteCrash crash(GetParam());
        ledger.Add(second);
        ledger.ConfirmToken("tok-1");
    }
    // A new object knows only what the file holds, which stands for the next start of the
    // application.
    device::PurchaseLedger after(file);
    const auto pending = after.Pending();
    // The first purchase is pending (the confirmation was lost) or confirmed (it got through);
    // never forgotten.
    EXPECT_TRUE(after.Known("GPA.1"));
    // The rename is what puts the new content in place. A crash after it keeps both changes, and a
    // crash at either earlier stage leaves the file as the first scope wrote it.
    const bool renamed = GetParam() == base::AtomicWriteStage::Renamed;
    EXPECT_EQ(after.Known("GPA.2"), renamed);
    EXPECT_EQ(after.PendingWithToken("tok-1").has_value(), !renamed);
    // A .bad file would mean that the ledger was found unreadable and set aside, so its absence
    // shows that the crash left a whole file.
    EXPECT_FALSE(std::filesystem::exists(dir / "device" / "billing-ledger.json.bad"));
    // And the store goes on from there.
    EXPECT_EQ(after.Add(second), !renamed);
    EXPECT_FALSE(after.Add(first)) << "an order is added once";
}

INSTANTIATE_TEST_SUITE_P(Stages, LedgerCrash,
                         ::testing::Values(base::AtomicWriteStage::TempWritten,
                                           base::AtomicWriteStage::TempSynced,
                                           base::AtomicWriteStage::Renamed),
                         [](const auto& info) {
                             switch (info.param) {
                                 case base::AtomicWriteStage::TempWritten:
                                     return "TempWritten";
                                 case base::AtomicWriteStage::TempSynced:
                                     return "TempSynced";
                                 case base::AtomicWriteStage::Renamed:
                                     return "Renamed";
                             }
                             // The listed stages return inside the switch; this line gives the
                             // lambda a result for any other value.
                             return "Unknown";
                         });

TEST(Ledger, AnUnreadableLedgerIsSetAsideAndTheStoreStartsEmpty) {
    testsupport::TempDir dir("brakmor-ledger");
    const auto file = dir / "billing-ledger.json";
    // The texts fail at different depths: the first is not JSON, the second has a number where a
    // list belongs, and the third has an order whose id is a number.
    for (const char* text : {"{not json", R"({"pending": 3, "confirmed": []})",
                             R"({"pending": [{"orderId": 1}], "confirmed": []})"}) {
        testsupport::WriteFile(file, text);
        device::PurchaseLedger ledger(file);
        EXPECT_TRUE(ledger.Pending().empty()) << text;
        // The copy must hold the damaged text byte for byte. It is not removed between rows, so
        // the later rows also show that an older copy gets replaced.
        EXPECT_EQ(testsupport::ReadFile(std::filesystem::path(file.string() + ".bad")), text);
        EXPECT_TRUE(ledger.Add({"GPA.9", "gem", "tok", "", "", 0})) << text;
        // Add has just written a good ledger under this name; it is removed so that each row
        // starts from its own text alone.
        std::filesystem::remove(file);
    }
}

}  // namespace

namespace {

// The examples of docs/device-profile.md ("Services") are profiles the device accepts.
TEST(ServiceProfile, TheDocumentedExamplesAreAccepted) {
    // The page is read from the source tree through a path set by the build, so an edit to the
    // documentation can fail this test.
    const std::string doc = testsupport::ReadFile(std::filesystem::path(BRAKMOR_SOURCE_DIR) /
                                                  "docs" / "device-profile.md");
    const auto section = doc.find("One example per service");
    ASSERT_NE(section, std::string::npos);
    const auto begin = doc.find("```json\n", section);
    // The opening fence with its newline is 8 characters long. Searching from behind it finds the
    // closing fence and not the opening one again.
    const auto end = doc.find("```", begin + 8);
    ASSERT_NE(end, std::string::npos);
    std::size_t checked = 0;
    std::string::size_type at = begin + 8;
    // Each line of the block is taken as a whole profile, so an example must not be wrapped over
    // several lines. Blank lines are skipped and not counted.
    while (at < end) {
        const auto eol = doc.find('\n', at);
        const std::string line = doc.substr(at, eol - at);
        at = eol + 1;
        if (line.empty()) continue;
        EXPECT_NO_THROW(Phone phone(line)) << line;
        ++checked;
    }
    // The count keeps the test from passing on a block that was found but held too little. Adding
    // or removing an example means changing it.
    EXPECT_EQ(checked, 12u) << "one example per service";
}

}  // namespace
