// The whole program's storage check before the update: a writable data directory asks for
// nothing; an unwritable one is let through when the permission is held, and otherwise the
// player is told why, asked, and either the update goes on or the application quits.
//
// These packages bring the language scripts, so the dialog texts come from the scripts' table.

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "e2e/update_world.h"

namespace {

using namespace updtest;

constexpr const char* kLanguageScript = R"LUA(
StrConstants = {}
local texts = {
    PermissionExplain = "UPDTEXT explain",
    Permission_Retrigger = "UPDTEXT retrigger",
    BtnLabel_Title = "UPDTEXT title",
    Btn_Ok = "UPDTEXT ok",
    Btn_Cancel = "UPDTEXT cancel",
    CheckVersion = "UPDTEXT checking",
}
function StrConstants.GetStrSharp(key, lan) return texts[key] or "" end
function StrConstants.GetLocalDefaultLan() return 1 end
function StrConstants.GetLanShortName(lan) return "En" end
)LUA";

struct PermissionCase {
    const char* name;
    bool probeFails;            // the storage probe's file cannot be written
    const char* permission;     // the profile's setting for the storage permission, or ""
    const char* explainAnswer;  // how the player dismisses the explanation
    bool updates;               // the update runs (and the scripts start)
    bool explained;             // the explanation dialog is shown and the permission requested
};
void PrintTo(const PermissionCase& c, std::ostream* os) {
    *os << c.name;
}

class UpdatePermissionTest : public ::testing::TestWithParam<PermissionCase> {};

TEST_P(UpdatePermissionTest, FollowsTheStorageProbeAndThePlayersAnswer) {
    const PermissionCase& c = GetParam();
    UpdateWorld world;
    PackageSource source;
    source.scripts["Model/Language/StrConstants.lua"] = kLanguageScript;
    auto s = world.InstalledWithUpdate(0, source);
    // A directory where the probe writes its file makes the write fail, whoever runs the test.
    if (c.probeFails) fs::create_directories(world.Files() / "test.txt");
    std::string more;
    if (*c.permission)
        more = std::string(R"("permissions": {")") + kStoragePermission + R"(": )" + c.permission +
               "}";
    const std::string answers =
        std::string(R"([{"match": "UPDTEXT explain", "answer": ")") + c.explainAnswer + R"("}])";
    const Outcome o = world.Run(s.installed, world.DialogProfile("perm", answers, "confirm", more));
    EXPECT_FALSE(o.process.timedOut) << o.All();

    const auto requests = o.Entries("permission", "Permission", "Request");
    const auto texts = o.NativeDialogTexts();
    if (!c.probeFails) {
        EXPECT_TRUE(o.Entries("permission", "Permission").empty()) << o.All();
    }
    if (c.explained) {
        ASSERT_EQ(requests.size(), 1u) << o.All();
        EXPECT_EQ(requests[0]["args"][0], kStoragePermission);
        ASSERT_FALSE(texts.empty()) << o.All();
        EXPECT_EQ(texts[0], "UPDTEXT explain") << o.All();
        const auto shows = o.Entries("dialog", "NativeDialog", "Show");
        ASSERT_FALSE(shows.empty());
        EXPECT_EQ(shows[0]["args"][0], "submit");
        EXPECT_EQ(shows[0]["args"][1], "UPDTEXT title");
        // The request follows the explanation's answer.
        const auto answered = o.Entries("dialog", "NativeDialog", "Answer");
        ASSERT_FALSE(answered.empty()) << o.All();
        EXPECT_LT(answered[0]["seq"].get<int>(), requests[0]["seq"].get<int>());
    } else {
        EXPECT_TRUE(requests.empty()) << o.All();
        for (const std::string& t : texts) EXPECT_NE(t, "UPDTEXT explain");
    }
    const auto labels = o.Entries("dialog", "NativeDialog", "SetButtonLabels");
    ASSERT_FALSE(labels.empty()) << o.All();
    EXPECT_EQ(labels[0]["args"], base::Json::array({"UPDTEXT ok", "UPDTEXT cancel", "UPDTEXT ok"}));

    if (c.updates) {
        EXPECT_TRUE(o.process.Exited(0)) << o.All();
        EXPECT_TRUE(o.RanMain(2)) << o.All();
        EXPECT_EQ(world.PackageRequests("1to2.zip"), 1u);
        EXPECT_EQ(o.CountOf(Finish), 1u) << o.All();
    } else {
        // Told why, then the application quits when the player dismisses that.
        EXPECT_FALSE(o.RanMain(1) || o.RanMain(2)) << o.All();
        EXPECT_EQ(o.CountOf(CheckVersion), 0u) << o.All();
        ASSERT_EQ(texts.size(), 2u) << o.All();
        EXPECT_EQ(texts[1], "UPDTEXT retrigger");
        EXPECT_TRUE(o.Quit()) << o.All();
        EXPECT_EQ(o.process.termSignal, 0) << o.All();
        EXPECT_EQ(o.process.exitCode, 0) << o.All();
        EXPECT_FALSE(
            Contains(o.err(), "brakmor quit after " + std::to_string(UpdateWorld::kFrames)))
            << o.All();
        EXPECT_EQ(world.RequestsTo("/update/query.php"), 0u);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Rows, UpdatePermissionTest,
    ::testing::Values(
        PermissionCase{"ProbeWritesNothingAsked", false, "", "confirm", true, false},
        PermissionCase{"ProbeWritesEvenWhenRefused", false, R"("refused")", "confirm", true, false},
        PermissionCase{"ProbeFailsPermissionHeld", true,
                       R"({"granted": true, "answer": "refused"})", "confirm", true, false},
        PermissionCase{"ProbeFailsGrantedAfterConfirm", true, R"("granted")", "confirm", true,
                       true},
        PermissionCase{"ProbeFailsGrantedAfterCancel", true, R"("granted")", "cancel", true, true},
        PermissionCase{"ProbeFailsRefused", true, R"("refused")", "confirm", false, true}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
