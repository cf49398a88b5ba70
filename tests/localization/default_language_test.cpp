// The default language chosen from the device: the system language the platform reports
// (refined on iOS) mapped to a table, as the loading screen takes it on a first launch.

#include <gtest/gtest.h>

#include <string>

#include "device/device.h"
#include "localization/str_constants.h"
#include "platform/platform_utils_sharp.h"
#include "support/shell/shell_world.h"

namespace {

struct Case {
    engine::Platform platform;
    const char* systemLanguage;
    std::int32_t reported;  // PlatformUtilsSharp::GetSystemLanguage
    std::int32_t index;     // StrConstants::GetLocalDefaultLan
    const char* btnOk;
};
// A row prints as its platform and system language in test names and failures.
void PrintTo(const Case& c, std::ostream* os) {
    *os << engine::App::PlatformName(c.platform) << c.systemLanguage;
}

class DefaultLanguageTest : public ::testing::TestWithParam<Case> {};

TEST_P(DefaultLanguageTest, TheDeviceLanguageChoosesTheTable) {
    const Case& c = GetParam();
    testsupport::ShellWorld env(
        testsupport::ShellWorld::Options()
            .On(c.platform)
            .Device(std::string(R"({"systemLanguage": ")") + c.systemLanguage + R"("})"));
    device::Device phone(*env.app, device::DeviceOptions{false});
    const std::int32_t reported = shell::PlatformUtilsSharp::GetSystemLanguage();
    EXPECT_EQ(reported, c.reported);
    const std::int32_t index = shell::StrConstants::GetLocalDefaultLan(reported);
    EXPECT_EQ(index, c.index);
    shell::StrConstants::CreateInstance(index);
    EXPECT_EQ(shell::StrConstants::GetStrSharp("Btn_Ok"), c.btnOk);
}

INSTANTIATE_TEST_SUITE_P(
    Platforms, DefaultLanguageTest,
    ::testing::Values(
        // Android passes the engine's value on unchanged, Chinese (6) included.
        Case{engine::Platform::Android, "Chinese", 6, 5, "确定"},
        Case{engine::Platform::Android, "ChineseTraditional", 41, 2, "確定"},
        Case{engine::Platform::Android, "German", 15, 3, "OK"},
        Case{engine::Platform::Android, "English", 10, 1, "OK"},
        Case{engine::Platform::Android, "Portuguese", 28, 1, "OK"},
        // iOS refines plain Chinese by the constant tag "en": Traditional Chinese.
        Case{engine::Platform::IOS, "Chinese", 41, 2, "確定"},
        Case{engine::Platform::IOS, "ChineseSimplified", 40, 5, "确定"},
        Case{engine::Platform::Linux, "Chinese", 6, 5, "确定"}),
    [](const auto& info) { return ::testing::PrintToString(info.param); });

}  // namespace
