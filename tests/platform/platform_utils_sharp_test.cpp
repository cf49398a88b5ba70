// Opening links and quitting: host calls on Android, the engine on iOS, nothing elsewhere.

#include "platform/platform_utils_sharp.h"

#include <gtest/gtest.h>

#include "core/core_test_env.h"
#include "device/android_host_classes.h"
#include "device/device.h"

namespace {

using device::AndroidHostClasses;

struct Case {
    engine::Platform platform;
    bool hostCalls;
    bool quits;
};
// A row prints as its platform in test names and failures.
void PrintTo(const Case& c, std::ostream* os) {
    *os << engine::App::PlatformName(c.platform);
}

class PlatformUtilsSharpTest : public ::testing::TestWithParam<Case> {};

TEST_P(PlatformUtilsSharpTest, OpenUrlAndQuitGame) {
    const Case& c = GetParam();
    coretest::ShellEnv env(coretest::ShellEnv::Options().On(c.platform));
    device::Device phone(*env.app, device::DeviceOptions{false});

    shell::PlatformUtilsSharp::OpenUrl("https://example.test/store");
    auto opened = phone.GetJournal().Find(AndroidHostClasses::kUrlHelper, "openURL");
    ASSERT_EQ(opened.size(), c.hostCalls ? 1u : 0u);
    if (c.hostCalls) {
        EXPECT_EQ(opened[0].args, base::Json::array({"https://example.test/store"}));
    }
    EXPECT_TRUE(phone.GetJournal().Find("Application", "OpenURL").empty())
        << "no engine fallback for links";

    EXPECT_FALSE(env.app->QuitRequested());
    shell::PlatformUtilsSharp::QuitGame();
    EXPECT_EQ(phone.GetJournal().Find(AndroidHostClasses::kMobilerLuaHelper, "quitGame").size(),
              c.hostCalls ? 1u : 0u);
    EXPECT_EQ(env.app->QuitRequested(), c.quits);
}

INSTANTIATE_TEST_SUITE_P(Platforms, PlatformUtilsSharpTest,
                         ::testing::Values(Case{engine::Platform::Android, true, true},
                                           Case{engine::Platform::IOS, false, true},
                                           Case{engine::Platform::Editor, false, false},
                                           Case{engine::Platform::Linux, false, false}),
                         [](const auto& info) { return ::testing::PrintToString(info.param); });

}  // namespace
