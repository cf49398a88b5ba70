// Runtime permissions: held state and answers from the profile, answers on the host thread.

#include "device/permission_service.h"

#include <gtest/gtest.h>

#include <thread>

#include "device_test_util.h"
#include "support/test_support.h"

namespace {

using devicetest::Mailbox;
using devicetest::Phone;

// The profile rows below spell this same name inside their JSON text, so change both together. A
// row whose key no longer matches would leave this permission at the default.
constexpr const char* kStorage = "android.permission.WRITE_EXTERNAL_STORAGE";

// What the callback saw, plus the thread it ran on, copied out so that the test can compare them
// after the callback has returned.
struct Answer {
    std::string permission;
    bool granted = false;
    std::thread::id thread;
};

// Turns the callback into a return value: the lambda puts the answer in the mailbox on whatever
// thread it runs, and Take waits for it on the caller's thread.
Answer Ask(device::Device& d, const std::string& permission) {
    Mailbox<Answer> box;
    d.Permissions().Request(permission, [&](const std::string& p, bool granted) {
        box.Put({p, granted, std::this_thread::get_id()});
    });
    auto a = box.Take();
    // A missing answer throws, because a default Answer has granted false and would read as a
    // refusal.
    if (!a) throw std::runtime_error("no permission answer arrived");
    return *a;
}

TEST(Permissions, AnswersArriveOnTheHostThreadNotTheCaller) {
    Phone phone;
    const auto a = Ask(phone.Device(), kStorage);
    EXPECT_EQ(a.permission, kStorage);
    EXPECT_NE(a.thread, std::this_thread::get_id());
    // The request is journaled on the caller's thread, the answer on the host thread.
    auto entries = phone.Device().GetJournal().Find("Permission");
    // An ASSERT, since the lines below index both entries.
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].method, "Request");
    EXPECT_EQ(entries[0].thread, "main");
    EXPECT_EQ(entries[1].method, "Answer");
    EXPECT_EQ(entries[1].thread, "host");
    EXPECT_EQ(entries[1].result, "granted");
}

TEST(Permissions, TheAnswerWaitsForTheProfileDelay) {
    // A long delay: the answer must not have come by the time the request returns, so a
    // shell that acts on the answer synchronously is caught.
    Phone phone(R"({"permissionDelay": 30})");
    Mailbox<bool> box;
    phone.Device().Permissions().Request(kStorage, [&](const std::string&, bool g) { box.Put(g); });
    // The mailbox shows that the callback has not run, and the journal shows that the service has
    // not recorded an answer either.
    EXPECT_EQ(box.Size(), 0u);
    EXPECT_EQ(phone.Device().GetJournal().Find("Permission", "Answer").size(), 0u);
}

// Rows print as their names in test names and failures.
using testsupport::PrintTo;

struct PermissionCase {
    const char* name;
    const char* profile;
    // What IsGranted says before the request; heldAfter is the same question once the answer has
    // come.
    bool heldBefore;
    bool answer;
    bool heldAfter;
};

class PermissionProfiles : public ::testing::TestWithParam<PermissionCase> {};

TEST_P(PermissionProfiles, HeldStateAndAnswerFollowTheProfile) {
    const auto& c = GetParam();
    Phone phone(c.profile);
    auto& perms = phone.Device().Permissions();
    EXPECT_EQ(perms.IsGranted(kStorage), c.heldBefore);
    // The request itself may change the held state: in the Default row it goes from false to true,
    // in the Refused row it stays false.
    EXPECT_EQ(Ask(phone.Device(), kStorage).granted, c.answer);
    EXPECT_EQ(perms.IsGranted(kStorage), c.heldAfter);
    // Other permissions keep the defaults: not held, granted when asked.
    EXPECT_FALSE(perms.IsGranted("android.permission.CAMERA"));
    EXPECT_TRUE(Ask(phone.Device(), "android.permission.CAMERA").granted);
}

// A plain string sets only the answer to a request, while the object form sets the held state too.
// AlreadyHeld scripts a refusal and still expects true, because a held permission wins over the
// scripted answer.
INSTANTIATE_TEST_SUITE_P(
    Profiles, PermissionProfiles,
    ::testing::Values(
        PermissionCase{"Default", "{}", false, true, true},
        PermissionCase{
            "Refused",
            R"({"permissions": {"android.permission.WRITE_EXTERNAL_STORAGE": "refused"}})", false,
            false, false},
        PermissionCase{
            "GrantedWhenAsked",
            R"({"permissions": {"android.permission.WRITE_EXTERNAL_STORAGE": "granted"}})", false,
            true, true},
        PermissionCase{"AlreadyHeld",
                       R"({"permissions": {"android.permission.WRITE_EXTERNAL_STORAGE":
                            {"granted": true, "answer": "refused"}}})",
                       true, true, true},
        PermissionCase{"NotHeldAndRefused",
                       R"({"permissions": {"android.permission.WRITE_EXTERNAL_STORAGE":
                            {"granted": false, "answer": "refused"}}})",
                       false, false, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Permissions, TestHooksChangeLaterAnswers) {
    Phone phone;
    auto& perms = phone.Device().Permissions();
    perms.SetAnswer(kStorage, false);
    EXPECT_FALSE(Ask(phone.Device(), kStorage).granted);
    // The refusing answer set above is still in force here, so the grant that follows can only
    // come from the held state.
    perms.SetGranted(kStorage, true);
    EXPECT_TRUE(perms.IsGranted(kStorage));
    EXPECT_TRUE(Ask(phone.Device(), kStorage).granted) << "a held permission is granted";
}

TEST(Permissions, PendingAnswersAreDroppedWhenTheDeviceGoesAway) {
    // Shared with the callback by value, so the flag outlives the phone, and atomic because
    // answers arrive on the host thread.
    auto called = std::make_shared<std::atomic<bool>>(false);
    {
        Phone phone(R"({"permissionDelay": 30})");
        phone.Device().Permissions().Request(
            kStorage, [called](const std::string&, bool) { *called = true; });
    }
    EXPECT_FALSE(called->load());
}

}  // namespace
