/*
 * Checks App, which turns a package (directory or zip), a home directory and an optional device
 * profile into paths, settings, input, templates and a first scene. The base fixture writes a
 * small package to disk and hands out options pointing at it, so a test changes one option or file
 * and then constructs an App. Bad start-up shows as a StartUpError from the constructor. Tests
 * that need frames attach the App to a Runtime, then load a scene or send input and call Step().
 * App::Current(), the log and the component registry are reached statically, so what a test
 * changes there outlives its locals.
 */
#include "engine/app.h"

#include <gtest/gtest.h>

#include <string>

#include "engine/component.h"
#include "engine/component_registry.h"
#include "engine/log.h"
#include "engine/object_template.h"
#include "engine/runtime.h"
#include "engine/scene.h"
#include "engine/scene_manager.h"
#include "engine/scene_object.h"
#include "engine/transform.h"
#include "support/test_support.h"

namespace {

namespace fs = std::filesystem;
using engine::App;
using engine::AppOptions;
using engine::NetworkReachability;
using engine::Platform;
using engine::StartUpError;
using engine::SystemLanguage;
using testsupport::ReadFile;
using testsupport::TempDir;
using testsupport::WriteFile;

// googletest builds a new fixture object for every test. SetUp leaves the home directory uncreated
// on purpose, because making it is part of what App start-up is checked for.
class AppTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // Many tests provoke errors deliberately, so console output is turned off. The level is
        // global to the process, which is why TearDown has to put it back to Info for tests from
        // other suites.
        engine::Log::SetConsoleLevel(engine::LogLevel::Off);
        WriteFile(dir_ / "pkg" / "config" / "shell.json", R"({"startComponent": "Main"})");
        WriteFile(dir_ / "pkg" / "assets" / "data" / "res" / "version.txt", "4");
        WriteFile(dir_ / "pkg" / "resources" / "Reporter.json", "{}");
    }
    void TearDown() override { engine::Log::SetConsoleLevel(engine::LogLevel::Info); }

    // Profile and platform stay unset, so a plain Options() exercises the defaults. File logging
    // is off so that only the test about the log file opens one.
    AppOptions Options() {
        AppOptions o;
        o.packagePath = dir_ / "pkg";
        o.home = dir_ / "home";
        o.logToFile = false;
        return o;
    }
    // The file name is fixed: a second call in one test overwrites the first, and the bad-profile
    // tests search the error text for "phone.json".
    fs::path Profile(const std::string& json) {
        WriteFile(dir_ / "phone.json", json);
        return dir_ / "phone.json";
    }

    // Apps are locals of the test bodies, so they shut down and save their settings while this
    // member still exists.
    TempDir dir_;
};

TEST_F(AppTest, CreatesTheHomeAndAnswersThePathsTheResourceLoaderBuildsOn) {
    App app(Options());
    const fs::path home = dir_ / "home";
    // Nothing in the fixture creates these three; finding them proves that the constructor did.
    for (const char* sub : {"files", "prefs", "logs"})
        EXPECT_TRUE(fs::is_directory(home / sub)) << sub;
    EXPECT_EQ(app.DataPath(), (dir_ / "pkg").string());
    EXPECT_EQ(app.PersistentDataPath(), (home / "files").string());
    EXPECT_EQ(app.StreamingAssetsPath(), (dir_ / "pkg" / "assets").string());
    EXPECT_EQ(app.Settings().File(), home / "prefs" / "settings.json");
    EXPECT_EQ(App::Current(), &app);

    // The forms the resource loader builds: "<data path>!assets/data/..." and
    // "<streaming assets>/data/...", plus plain files outside the package.
    auto viaBang = app.ReadFile(app.DataPath() + "!assets/data/res/version.txt");
    // The part before "!" is the package and the part after it the entry inside, so this reads
    // pkg/assets/data/res/version.txt. The ASSERT guards the dereference that follows.
    ASSERT_TRUE(viaBang);
    EXPECT_EQ(base::ToText(*viaBang), "4");
    EXPECT_TRUE(app.FileExists(app.StreamingAssetsPath() + "/data/res/version.txt"));
    // Written after the App was constructed, so the lookup has to go to the disk and not to a
    // listing taken at start-up.
    WriteFile(home / "files" / "data" / "x.txt", "downloaded");
    EXPECT_EQ(base::ToText(*app.ReadFile(app.PersistentDataPath() + "/data/x.txt")), "downloaded");
    EXPECT_FALSE(app.FileExists(app.PersistentDataPath() + "/data/missing.txt"));
    EXPECT_FALSE(app.FileExists(app.DataPath() + "!assets/data/missing.txt"));
}

TEST_F(AppTest, DefaultsWithoutADeviceProfile) {
    App app(Options());
    EXPECT_EQ(app.GetPlatform(), Platform::Android);
    EXPECT_FALSE(app.IsEditor());
    EXPECT_EQ(app.GetSystemLanguage(), SystemLanguage::English);
    EXPECT_EQ(app.InternetReachability(), NetworkReachability::ReachableViaLocalAreaNetwork);
    EXPECT_EQ(app.Screen().Width(), 1920);
    EXPECT_EQ(app.Screen().Height(), 1080);
    EXPECT_FALSE(app.IsBattleTest());
}

TEST_F(AppTest, DeviceProfileAnswersAndUnknownKeysAreKeptForTheDeviceLayer) {
    auto o = Options();
    // Names are given in lower case here although SystemLanguageName answers "Japanese", so
    // matching must ignore case. "hostLanguage" has no getter on App and is read back from the raw
    // profile.
    o.deviceProfile = Profile(R"({"platform": "ios", "systemLanguage": "japanese",
        "internetReachability": "carrier", "screen": {"width": 2400, "height": 1080, "dpi": 420},
        "hostLanguage": "ja-JP"})");
    App app(o);
    EXPECT_EQ(app.GetPlatform(), Platform::IOS);
    EXPECT_EQ(app.GetSystemLanguage(), SystemLanguage::Japanese);
    EXPECT_EQ(static_cast<int>(app.GetSystemLanguage()), 22);
    EXPECT_EQ(app.InternetReachability(), NetworkReachability::ReachableViaCarrierDataNetwork);
    EXPECT_EQ(app.Screen().Width(), 2400);
    EXPECT_FLOAT_EQ(app.Screen().Dpi(), 420.0f);
    EXPECT_EQ(app.DeviceProfile()["hostLanguage"], "ja-JP");

    // The profile only gives the starting value; a later call replaces it.
    app.SetInternetReachability(NetworkReachability::NotReachable);
    EXPECT_EQ(app.InternetReachability(), NetworkReachability::NotReachable);
}

TEST_F(AppTest, PlatformOptionOverridesTheProfile) {
    auto o = Options();
    // systemLanguage may be a number as well as a name: 41 is ChineseTraditional in the table
    // below. Only the platform is overridden by the option; editorHost still comes from the
    // profile.
    o.deviceProfile =
        Profile(R"({"platform": "ios", "editorHost": "macos", "systemLanguage": 41})");
    o.platform = Platform::Editor;
    App app(o);
    EXPECT_EQ(app.GetPlatform(), Platform::Editor);
    EXPECT_TRUE(app.IsEditor());
    EXPECT_EQ(app.GetEditorHost(), engine::EditorHost::MacOS);
    EXPECT_EQ(app.GetSystemLanguage(), SystemLanguage::ChineseTraditional);
}

TEST(AppNamesTest, LanguageNumbersMatchTheEnginesEnumeration) {
    struct Case {
        const char* name;
        int code;
    };
    // Each row goes name to value, value to number and value back to name. The numbers are fixed,
    // since a profile can store a language as its bare code.
    for (const Case& c :
         {Case{"Chinese", 6}, Case{"English", 10}, Case{"French", 14}, Case{"German", 15},
          Case{"Japanese", 22}, Case{"Korean", 23}, Case{"Portuguese", 28}, Case{"Russian", 30},
          Case{"Spanish", 34}, Case{"Vietnamese", 39}, Case{"ChineseSimplified", 40},
          Case{"ChineseTraditional", 41}, Case{"Unknown", 42}}) {
        auto parsed = App::ParseSystemLanguage(c.name);
        ASSERT_TRUE(parsed) << c.name;
        EXPECT_EQ(static_cast<int>(*parsed), c.code) << c.name;
        EXPECT_STREQ(App::SystemLanguageName(*parsed), c.name);
    }
    // An unrecognised name gives an empty result and not SystemLanguage::Unknown, which is reached
    // only by its own name or code 42.
    EXPECT_FALSE(App::ParseSystemLanguage("Klingon"));
    EXPECT_EQ(App::ParsePlatform("Android"), Platform::Android);
    EXPECT_FALSE(App::ParsePlatform("symbian"));
}

// Rows print as their names in test names and failures.
using testsupport::PrintTo;

// The json field is the whole profile file, and mentions is the text the error must contain. The
// name becomes part of the test's name, so it must be unique and made of letters, digits or
// underscores.
struct BadProfile {
    const char* name;
    const char* json;
    const char* mentions;
};

// AppTest already derives from testing::Test, so the parameter comes in through
// WithParamInterface; TestWithParam would add a second Test base.
class AppBadProfileTest : public AppTest, public ::testing::WithParamInterface<BadProfile> {};

TEST_P(AppBadProfileTest, EndsStartUpWithOneLineNamingTheFileAndTheKey) {
    auto o = Options();
    o.deviceProfile = Profile(GetParam().json);
    // Caught by hand because the message itself is checked, not just the type. An exception of
    // another type leaves the test body and googletest reports it as a failure.
    try {
        App app(o);
        FAIL() << "start-up went on";
    } catch (const StartUpError& e) {
        std::string what = e.what();
        EXPECT_EQ(what.find('\n'), std::string::npos) << what;
        EXPECT_NE(what.find("phone.json"), std::string::npos) << what;
        EXPECT_NE(what.find(GetParam().mentions), std::string::npos) << what;
    }
    // No destructor runs for an object whose constructor threw, so the constructor itself must not
    // leave Current() pointing at it.
    EXPECT_EQ(App::Current(), nullptr);
}

// Several rows sit just past a limit: language 43 follows the last code, 42, and a dpi of 1e39 is
// a valid double but exceeds the largest float, about 3.4e38. The Syntax row can ask only for the
// file name, because the text breaks off before any key is complete.
INSTANTIATE_TEST_SUITE_P(
    Cases, AppBadProfileTest,
    ::testing::Values(
        BadProfile{"Syntax", "{\"platform\": ", "phone.json"},
        BadProfile{"NotAnObject", "[1]", "object"},
        BadProfile{"UnknownPlatform", R"({"platform": "symbian"})", "platform"},
        BadProfile{"PlatformNotText", R"({"platform": 1})", "platform"},
        BadProfile{"UnknownLanguage", R"({"systemLanguage": "Klingon"})", "systemLanguage"},
        BadProfile{"LanguageCodeOutOfRange", R"({"systemLanguage": 43})", "systemLanguage"},
        BadProfile{"ReachabilityOutOfRange", R"({"internetReachability": 3})",
                   "internetReachability"},
        BadProfile{"ReachabilityWord", R"({"internetReachability": "fast"})",
                   "internetReachability"},
        BadProfile{"ScreenNotObject", R"({"screen": 5})", "screen"},
        BadProfile{"ScreenWidthZero", R"({"screen": {"width": 0}})", "screen.width"},
        // Once accepted as an infinite density.
        BadProfile{"ScreenDpiPastAFloat", R"({"screen": {"dpi": 1e39}})", "screen.dpi"},
        BadProfile{"EditorHost", R"({"editorHost": "beos"})", "editorHost"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(AppTest, StartUpFailuresNameTheirCause) {
    {
        auto o = Options();
        o.packagePath = dir_ / "nowhere";
        // The inner try looks at the message and then rethrows the same exception, so that
        // EXPECT_THROW can still check its type.
        EXPECT_THROW(
            {
                try {
                    App app(o);
                } catch (const StartUpError& e) {
                    EXPECT_NE(std::string(e.what()).find("no such package"), std::string::npos)
                        << e.what();
                    throw;
                }
            },
            StartUpError);
    }
    {
        // A plain file stands where the home directory should be, so no subdirectories can be made
        // under it.
        WriteFile(dir_ / "home-file", "x");
        auto o = Options();
        o.home = dir_ / "home-file";
        EXPECT_THROW(App app(o), StartUpError);
    }
    {
        auto o = Options();
        // Leaving the profile out gives defaults, but naming one that does not exist ends
        // start-up.
        o.deviceProfile = dir_ / "absent.json";
        EXPECT_THROW(App app(o), StartUpError);
    }
    EXPECT_EQ(App::Current(), nullptr);
}

TEST_F(AppTest, SettingsAreLoadedAtStartAndSavedAtShutdown) {
    {
        // The inner block matters: settings are written when this App is destroyed, and the second
        // App must be constructed after that to read them.
        App app(Options());
        app.Settings().SetInt("FirstEnter", 1);
        app.Settings().SetString("G_LOGIN_INFO", "{}");
    }
    App app(Options());
    EXPECT_EQ(app.Settings().GetInt("FirstEnter"), 1);
    EXPECT_EQ(app.Settings().GetString("G_LOGIN_INFO"), "{}");
}

TEST_F(AppTest, CorruptSettingsDoNotStopStartUpAndAreKept) {
    // Start-up goes on with no settings at all, and the unreadable bytes are kept in a separate
    // copy, because the save at shutdown could otherwise replace the only one.
    WriteFile(dir_ / "home" / "prefs" / "settings.json", "{broken");
    App app(Options());
    EXPECT_EQ(app.Settings().Count(), 0u);
    ASSERT_FALSE(app.Settings().CorruptCopy().empty());
    EXPECT_EQ(ReadFile(app.Settings().CorruptCopy()), "{broken");
}

TEST_F(AppTest, LogFileGoesUnderLogs) {
    auto o = Options();
    o.logToFile = true;
    {
        // The block closes the log before it is read back. The line reaches the file although the
        // console level is Off, so that level does not filter the file.
        App app(o);
        engine::Log::Info("hello from the app test");
    }
    EXPECT_TRUE(engine::Log::FilePath().empty()) << "the App closes the file it opened";
    EXPECT_NE(ReadFile(dir_ / "home" / "logs" / "brakmor.log").find("hello from the app test"),
              std::string::npos);
}

TEST_F(AppTest, NestedAppsRestoreThePreviousCurrentOne) {
    App outer(Options());
    {
        auto o = Options();
        // A home of its own keeps the two Apps from sharing one settings file. The inner App has
        // to be destroyed first for the outer one to become current again.
        o.home = dir_ / "home2";
        App inner(o);
        EXPECT_EQ(App::Current(), &inner);
    }
    EXPECT_EQ(App::Current(), &outer);
}

TEST_F(AppTest, UnloadUnusedAssetsRunsEveryRegisteredHook) {
    App app(Options());
    int a = 0, b = 0;
    auto ida = app.AddUnloadUnusedAssetsHook([&] { ++a; });
    app.AddUnloadUnusedAssetsHook([&] { ++b; });
    // The result is the number of hooks run: 2 with both registered, then 1 once ida is removed,
    // which leaves a at 1 and b at 2.
    EXPECT_EQ(app.UnloadUnusedAssets(), 2);
    app.RemoveUnloadUnusedAssetsHook(ida);
    EXPECT_EQ(app.UnloadUnusedAssets(), 1);
    EXPECT_EQ(a, 1);
    EXPECT_EQ(b, 2);
}

TEST_F(AppTest, QuitWithoutAFrameLoopIsRemembered) {
    App app(Options());
    EXPECT_FALSE(app.QuitRequested());
    app.Quit();
    EXPECT_TRUE(app.QuitRequested());
}

// A stand-in for the shell's start-up component.
class StartProbe : public engine::Component {
  public:
    // Static because the registry constructs the component and the test never holds it beforehand.
    // It keeps its value between tests, so a test resets it before counting.
    static inline int created = 0;
    StartProbe() { ++created; }
};

class AppRuntimeTest : public AppTest {
  protected:
    // Replaces the shell.json from SetUp; callers do this before they construct the App.
    void WriteShellJson(const std::string& json) {
        WriteFile(dir_ / "pkg" / "config" / "shell.json", json);
    }
    // Callers keep the result in a local declared after the App, so the runtime is destroyed
    // first.
    std::unique_ptr<engine::Runtime> MakeRuntime() {
        engine::RuntimeOptions o;
        o.fixedDt = 0.02;
        return std::make_unique<engine::Runtime>(o);
    }
};

TEST_F(AppRuntimeTest, DefaultFirstSceneHasTheObjectsTheStartUpExpectsAndKeepsThemAcrossLoads) {
    WriteShellJson("{}");
    WriteFile(dir_ / "pkg" / "resources" / "scenes" / "login.json",
              R"({"objects": [{"name": "LoginPanel"}]})");
    App app(Options());
    auto runtime = MakeRuntime();
    app.AttachTo(*runtime);
    engine::SceneObject* installedOn = nullptr;
    int installs = 0;
    // Set before LoadFirstScene, which calls it. The callback records the object it was given, so
    // the test can later compare it with the one found by name.
    app.SetStartComponentInstaller([&](engine::SceneObject& gm, App& a) {
        EXPECT_EQ(&a, &app);
        // The UI root already exists when the start-up component is made.
        EXPECT_NE(engine::SceneObject::Find("init/RootUIContainer"), nullptr);
        installedOn = &gm;
        ++installs;
    });
    app.LoadFirstScene(*runtime);
    // Running a frame after the load also shows that the installer is not called a second time.
    runtime->Step();
    EXPECT_EQ(installs, 1);
    engine::SceneObject* gm = engine::SceneObject::Find("GameManager");
    ASSERT_NE(gm, nullptr);
    EXPECT_EQ(gm, installedOn);
    engine::SceneObject* uiRoot = engine::SceneObject::Find("init/RootUIContainer");
    ASSERT_NE(uiRoot, nullptr);
    EXPECT_EQ(uiRoot->Parent(), engine::SceneObject::Find("init"));

    runtime->Scenes().LoadScene("login");
    runtime->Step();
    // Comparing pointers, not just names, proves that the objects survived and were not rebuilt by
    // the second load.
    EXPECT_EQ(engine::SceneObject::Find("GameManager"), gm) << "kept across the scene load";
    EXPECT_EQ(engine::SceneObject::Find("init/RootUIContainer"), uiRoot);
    EXPECT_NE(engine::SceneObject::Find("LoginPanel"), nullptr);
    EXPECT_TRUE(gm->GetScene()->IsPersistent());
}

TEST_F(AppRuntimeTest, StartComponentNamedByThePackageIsAddedWhenNoInstallerIsSet) {
    // The registered string is what shell.json refers to, so the two must match exactly.
    engine::ComponentRegistry::Instance().Register<StartProbe>("StartProbe");
    WriteShellJson(R"({"startComponent": "StartProbe"})");
    App app(Options());
    auto runtime = MakeRuntime();
    app.AttachTo(*runtime);
    StartProbe::created = 0;
    app.LoadFirstScene(*runtime);
    EXPECT_EQ(StartProbe::created, 1);
    ASSERT_NE(engine::SceneObject::Find("GameManager"), nullptr);
    EXPECT_NE(engine::SceneObject::Find("GameManager")->GetComponent<StartProbe>(), nullptr);
}

TEST_F(AppRuntimeTest, PackageWithAFirstSceneOfItsOwnGetsNoDefaultObjects) {
    WriteShellJson(R"({"firstScene": "boot"})");
    WriteFile(dir_ / "pkg" / "resources" / "scenes" / "boot.json",
              R"({"objects": [{"name": "Boot"}]})");
    App app(Options());
    auto runtime = MakeRuntime();
    app.AttachTo(*runtime);
    app.LoadFirstScene(*runtime);
    runtime->Step();
    // "Boot" is the object in the scene, while "boot" is the scene's name, taken from its file
    // name.
    EXPECT_NE(engine::SceneObject::Find("Boot"), nullptr);
    EXPECT_EQ(engine::SceneObject::Find("GameManager"), nullptr);
    EXPECT_EQ(runtime->Scenes().ActiveScene().Name(), "boot");
}

TEST_F(AppRuntimeTest, ZippedPackageScenesLoadToo) {
    // The demo package's own scene, read through a zip made of it.
    const fs::path demo = fs::path(BRAKMOR_BINARY_DIR) / "demo" / "package";
    const fs::path zip = dir_ / "demo.zip";
    // zip runs inside the package directory so that entries start at the package root, as in
    // "resources/...", without a leading folder. This needs sh and zip on the machine.
    auto zipped = testsupport::RunProcess(
        {"sh", "-c", "cd '" + demo.string() + "' && zip -qr '" + zip.string() + "' ."});
    ASSERT_TRUE(zipped.Exited(0)) << zipped.err;
    auto o = Options();
    o.packagePath = zip;
    App app(o);
    auto runtime = MakeRuntime();
    app.AttachTo(*runtime);
    int errors = 0;
    // Turns each logged error into a test failure carrying its text. It is removed straight after
    // the load because the lambda refers to a local of this test.
    auto id =
        engine::Log::AddListener([&](const std::string& m, const std::string&, engine::LogType t) {
            if (engine::Log::LevelOf(t) == engine::LogLevel::Error) {
                ++errors;
                ADD_FAILURE() << m;
            }
        });
    runtime->Scenes().LoadScene("login");
    engine::Log::RemoveListener(id);
    EXPECT_EQ(errors, 0);
    EXPECT_NE(engine::SceneObject::Find("LoginCanvas/Title"), nullptr);
    EXPECT_NE(engine::SceneObject::Find("LoginCanvas/LoadingBar"), nullptr);
}

TEST_F(AppRuntimeTest, TemplatesLoadByNameOnceAndFaultsNameTheFile) {
    WriteFile(dir_ / "pkg" / "resources" / "Reporter.json", R"({"name": "Reporter"})");
    WriteFile(dir_ / "pkg" / "resources" / "Broken.json", R"({"name": )");
    App app(Options());
    std::vector<std::string> errors;
    auto id =
        engine::Log::AddListener([&](const std::string& m, const std::string&, engine::LogType t) {
            if (engine::Log::LevelOf(t) == engine::LogLevel::Error) errors.push_back(m);
        });
    auto reporter = app.LoadTemplate("Reporter");
    ASSERT_NE(reporter, nullptr);
    // The same pointer must come back, so the second call may not build the template again.
    EXPECT_EQ(app.LoadTemplate("Reporter"), reporter) << "cached";
    EXPECT_EQ(app.LoadTemplate("Broken"), nullptr);
    EXPECT_EQ(app.LoadTemplate("Nothing"), nullptr);
    EXPECT_EQ(app.LoadTemplate("../pkg/resources/Reporter"), nullptr);
    engine::Log::RemoveListener(id);
    // Each of the three failed loads logs exactly one error and the good ones none, so the indices
    // follow the order of the calls: Broken first, then Nothing.
    ASSERT_EQ(errors.size(), 3u);
    EXPECT_NE(errors[0].find("Broken.json"), std::string::npos) << errors[0];
    EXPECT_NE(errors[1].find("Nothing"), std::string::npos) << errors[1];
}

TEST_F(AppRuntimeTest, KeyPressesTakeEffectAtTheNextFrameStart) {
    App app(Options());
    auto runtime = MakeRuntime();
    app.AttachTo(*runtime);
    // One PressKey covers a whole press and release: nothing shows until a frame starts, the first
    // Step reports the key down, and the second reports it up.
    app.Input().PressKey(engine::KeyCode::Escape);
    EXPECT_FALSE(app.Input().GetKeyDown(engine::KeyCode::Escape));
    runtime->Step();
    EXPECT_TRUE(app.Input().GetKeyDown(engine::KeyCode::Escape));
    runtime->Step();
    EXPECT_FALSE(app.Input().GetKeyDown(engine::KeyCode::Escape));
    EXPECT_TRUE(app.Input().GetKeyUp(engine::KeyCode::Escape));
}

TEST_F(AppRuntimeTest, QuitFocusAndPauseReachTheFrameLoop) {
    App app(Options());
    // The request is remembered by the App and handed over in AttachTo.
    app.Quit();  // before any frame loop exists
    auto runtime = MakeRuntime();
    app.AttachTo(*runtime);
    EXPECT_TRUE(runtime->QuitRequested());
    // Of the 100 frames allowed only one runs: a pending quit lets the current frame finish and
    // then ends the loop.
    EXPECT_EQ(runtime->Run(100), 1);
    EXPECT_TRUE(runtime->HasQuit());

    // This runtime is never passed to AttachTo, yet the App's focus, pause and quit calls must
    // reach it.
    auto second = MakeRuntime();
    app.SetFocus(false);
    app.SetPause(true);
    EXPECT_FALSE(second->HasFocus());
    EXPECT_TRUE(second->IsPaused());
    app.Quit();
    EXPECT_TRUE(second->QuitRequested());
}

}  // namespace
