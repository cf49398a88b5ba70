// The platform utilities on each platform: links and quitting (host calls on Android, the
// engine on iOS, nothing elsewhere), the language, version, notch and contact answers, and the
// photo pick round trip.

#include "platform/platform_utils_sharp.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "device/android_host_classes.h"
#include "device/device.h"
#include "support/shell/shell_world.h"

namespace {

using device::AndroidHostClasses;

struct Case {
    engine::Platform platform;
    // Whether openURL and quitGame must each appear once in the host's journal; when false,
    // neither may appear.
    bool hostCalls;
    // Whether QuitRequested() is true after QuitGame(). This is separate from hostCalls because
    // iOS quits without a host call.
    bool quits;
};
// A row prints as its platform in test names and failures.
void PrintTo(const Case& c, std::ostream* os) {
    *os << engine::App::PlatformName(c.platform);
}

class PlatformUtilsSharpTest : public ::testing::TestWithParam<Case> {};

TEST_P(PlatformUtilsSharpTest, OpenUrlAndQuitGame) {
    const Case& c = GetParam();
    testsupport::ShellWorld env(testsupport::ShellWorld::Options().On(c.platform));
    device::Device phone(*env.app, device::DeviceOptions{false});

    shell::PlatformUtilsSharp::OpenUrl("https://example.test/store");
    auto opened = phone.GetJournal().Find(AndroidHostClasses::kUrlHelper, "openURL");
    // Checks the count in both directions, and is fatal because opened[0] is read next.
    ASSERT_EQ(opened.size(), c.hostCalls ? 1u : 0u);
    if (c.hostCalls) {
        EXPECT_EQ(opened[0].args, base::Json::array({"https://example.test/store"}));
    }
    EXPECT_TRUE(phone.GetJournal().Find("Application", "OpenURL").empty())
        << "no engine fallback for links";

    // Shows that opening a link has not requested a quit, so the value read at the end comes from
    // QuitGame.
    EXPECT_FALSE(env.app->QuitRequested());
    shell::PlatformUtilsSharp::QuitGame();
    EXPECT_EQ(phone.GetJournal().Find(AndroidHostClasses::kMobilerLuaHelper, "quitGame").size(),
              c.hostCalls ? 1u : 0u);
    EXPECT_EQ(env.app->QuitRequested(), c.quits);
}

// PrintToString goes through the PrintTo above, so each test is named after its platform. A
// platform can therefore have only one row, since test names must be unique.
INSTANTIATE_TEST_SUITE_P(Platforms, PlatformUtilsSharpTest,
                         ::testing::Values(Case{engine::Platform::Android, true, true},
                                           Case{engine::Platform::IOS, false, true},
                                           Case{engine::Platform::Editor, false, false},
                                           Case{engine::Platform::Linux, false, false}),
                         [](const auto& info) { return ::testing::PrintToString(info.param); });

}  // namespace

namespace {

using testsupport::PrintTo;

struct DeviceCase {
    const char* name;
    engine::Platform platform;
    // The simulated device's settings as JSON. Several rows fill in values that their platform
    // must ignore, such as "notch" on iOS.
    const char* profile;
    const char* localLanguage;
    std::int32_t systemLanguage;
    bool downloadPrompt;
    const char* version;
    bool notch;
    bool hostContact;  // ContactUs reaches the host
};

// Each row sets up one platform with one device profile and compares every answer with the source
// that platform is meant to use.
class PlatformUtilsAnswers : public ::testing::TestWithParam<DeviceCase> {};

TEST_P(PlatformUtilsAnswers, EachPlatformAnswersFromItsOwnSource) {
    const DeviceCase& c = GetParam();
    testsupport::ShellWorld env(
        testsupport::ShellWorld::Options().On(c.platform).Device(c.profile));
    device::Device phone(*env.app, device::DeviceOptions{false});
    using P = shell::PlatformUtilsSharp;
    EXPECT_EQ(P::GetLocalLanguage(), c.localLanguage);
    EXPECT_EQ(P::GetSystemLanguage(), c.systemLanguage);
    EXPECT_EQ(P::IsShowDownloadPrompt(), c.downloadPrompt);
    EXPECT_EQ(P::GetVersion(), c.version);
    EXPECT_EQ(P::IsAndroidLiuhai(), c.notch);
    // These three answers are the same on each platform in the table, so they are not part of a
    // row.
    EXPECT_EQ(P::GetQuickNameCheckState(), -1);
    EXPECT_EQ(P::GetChannelType(), -1);
    EXPECT_FALSE(P::IsRuntimeIphoneX());

    // Called on each platform; where there is no host to reach, it must return quietly and leave
    // no journal entry.
    P::ContactUs("help", shell::ScriptValue("u-1"), shell::ScriptValue(7), shell::ScriptValue(3),
                 shell::ScriptValue(1), shell::ScriptValue("Pat"), shell::ScriptValue("p@x"));
    auto contact = phone.GetJournal().Find(AndroidHostClasses::kMobilerLuaHelper, "showContact");
    ASSERT_EQ(contact.size(), c.hostContact ? 1u : 0u);
    if (c.hostContact) {
        // The host receives the six script values in their order, with true inserted after the
        // user id. The "help" text is not among the arguments.
        EXPECT_EQ(contact[0].args, base::Json::parse(R"(["u-1", true, 7, 3, 1, "Pat", "p@x"])"));
        // The package name also comes from the host, so hostContact decides this too: where there
        // is no host the call throws and does not return an empty text.
        EXPECT_EQ(P::GetRealPackageName(), "com.game.brakmor_lua");
    } else {
        EXPECT_THROW(P::GetRealPackageName(), std::runtime_error);
    }
}

// The same "Chinese" gives 6 on Android but 41 on iOS, where it is refined by a language tag. The
// iOS row's "ja" and notch are ignored. The editor takes uiCulture, then installedUiCulture when
// the first is empty, then "en". Rows whose profile names no system language expect 10.
INSTANTIATE_TEST_SUITE_P(
    Platforms, PlatformUtilsAnswers,
    ::testing::Values(
        DeviceCase{"AndroidAsksTheHost", engine::Platform::Android,
                   R"({"localLanguage": "ja", "appVersion": "2.4.0", "notch": true,
                       "systemLanguage": "Chinese"})",
                   "ja", 6, false, "2.4.0", true, true},
        DeviceCase{"IosRefinesChineseByTheConstantTag", engine::Platform::IOS,
                   R"({"systemLanguage": "Chinese", "localLanguage": "ja", "notch": true})", "en",
                   41, true, "", false, false},
        DeviceCase{"IosLeavesOtherLanguages", engine::Platform::IOS,
                   R"({"systemLanguage": "German"})", "en", 15, true, "", false, false},
        DeviceCase{"EditorReadsTheUiCulture", engine::Platform::Editor,
                   R"({"uiCulture": "fr-FR", "installedUiCulture": "de-DE"})", "fr-FR", 10, true,
                   "", false, false},
        DeviceCase{"EditorFallsBackToTheInstalledCulture", engine::Platform::Editor,
                   R"({"uiCulture": "", "installedUiCulture": "de-DE"})", "de-DE", 10, true, "",
                   false, false},
        DeviceCase{"EditorWithoutCulturesSaysEn", engine::Platform::Editor,
                   R"({"uiCulture": "", "installedUiCulture": ""})", "en", 10, true, "", false,
                   false},
        DeviceCase{"LinuxSaysEn", engine::Platform::Linux, R"({"localLanguage": "ja"})", "en", 10,
                   true, "", false, false}),
    [](const auto& info) { return info.param.name; });

TEST(PlatformUtilsLanguageTag, TheIosBranchReadsATagAsItsLanguage) {
    using P = shell::PlatformUtilsSharp;
    // Chinese tags are told apart by script: Hans becomes "zh" and Hant keeps its script part. A
    // bare "zh" is read as "zh-Hant", so the result "zh" and the tag "zh" do not mean the same.
    // Other tags lose their region, as "pt-BR" becomes "pt".
    EXPECT_EQ(P::LanguageOfTag("zh-Hans-CN"), "zh");
    EXPECT_EQ(P::LanguageOfTag("zh-Hant-TW"), "zh-Hant");
    EXPECT_EQ(P::LanguageOfTag("zh"), "zh-Hant");
    EXPECT_EQ(P::LanguageOfTag("pt-BR"), "pt");
    EXPECT_EQ(P::LanguageOfTag("en"), "en");
}

TEST(PlatformUtilsPhoto, OnlyTheLastPickCallbackIsCalledAndOnlyOnce) {
    testsupport::ShellWorld env;
    device::Device phone(*env.app, device::DeviceOptions{false});
    std::vector<std::string> calls;
    using P = shell::PlatformUtilsSharp;
    // Both picks start before the component exists, so the callback cannot be kept in a component
    // instance. The second call replaces the first callback.
    P::StartPickPhoto([&](const std::string& p) { calls.push_back("first " + p); });
    P::StartPickPhoto([&](const std::string& p) { calls.push_back("second " + p); });
    std::size_t asked = 0;
    // Replacing the callback does not cancel the request: the host is asked both times. Only
    // entries of the kind "call" count, each adding one as the comparison turns into 0 or 1.
    for (const auto& e : phone.GetJournal().Find(AndroidHostClasses::kGalleryActivity))
        asked += e.kind == "call";
    EXPECT_EQ(asked, 2u);
    auto* utils = env.host->AddComponent<P>();
    // Adding the component is enough to set Instance; no further call is needed.
    EXPECT_EQ(P::Instance.Get(), utils);
    // Both messages find their method and return true. The first uses up the callback, so the
    // second, "/sd/b.jpg", is accepted but reaches nobody.
    EXPECT_TRUE(utils->ReceiveMessage("onPickPhoto", "/sd/a.jpg"));
    EXPECT_TRUE(utils->ReceiveMessage("onPickPhoto", "/sd/b.jpg"));
    EXPECT_EQ(calls, std::vector<std::string>{"second /sd/a.jpg"});
}

}  // namespace
