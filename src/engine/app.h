#pragma once
// The application as the engine presents it to the shell: where the installed package, the
// persistent data and the streaming assets are, which platform it runs on, whether the
// internet is reachable, the system language, the screen, key input, the settings store, and
// quit, focus and pause. One App is current at a time (the newest one constructed).
//
// The device-dependent answers come from the device profile (--device, a JSON file; keys in
// docs/device-profile.md); the platform can be overridden from the command line.

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

#include "base/bytes.h"
#include "base/json.h"
#include "engine/home.h"
#include "engine/input.h"
#include "engine/package.h"
#include "engine/screen.h"
#include "engine/settings.h"

namespace engine {

class Font;
class ObjectTemplate;
class Runtime;
class SceneObject;

enum class Platform { Android, IOS, Editor, Linux };
// The desktop system the development editor runs on (only meaningful for Platform::Editor).
enum class EditorHost { Linux, MacOS, Windows };

enum class NetworkReachability {
    NotReachable = 0,
    ReachableViaCarrierDataNetwork = 1,
    ReachableViaLocalAreaNetwork = 2,
};

// The engine's system language values; scripts and the localization tables use the numbers.
enum class SystemLanguage {
    Afrikaans = 0,
    Arabic,
    Basque,
    Belarusian,
    Bulgarian,
    Catalan,
    Chinese,
    Czech,
    Danish,
    Dutch,
    English,
    Estonian,
    Faroese,
    Finnish,
    French,
    German,
    Greek,
    Hebrew,
    Hungarian,
    Icelandic,
    Indonesian,
    Italian,
    Japanese,
    Korean,
    Latvian,
    Lithuanian,
    Norwegian,
    Polish,
    Portuguese,
    Romanian,
    Russian,
    SerboCroatian,
    Slovak,
    Slovenian,
    Spanish,
    Swedish,
    Thai,
    Turkish,
    Ukrainian,
    Vietnamese,
    ChineseSimplified,
    ChineseTraditional,
    Unknown,
};

// A start-up that cannot go on: the message is one line naming the cause.
class StartUpError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

struct AppOptions {
    std::filesystem::path packagePath;
    // The application home; empty means Home::DefaultRoot().
    std::filesystem::path home;
    // The device profile file; empty means the built-in defaults.
    std::filesystem::path deviceProfile;
    // Overrides the profile's platform.
    std::optional<Platform> platform;
    // Start with the battle-test start component instead of the normal one.
    bool battleTest = false;
    // Open logs/brakmor.log (off for tests that only want the paths).
    bool logToFile = true;
};

class App {
  public:
    // Builds the start-up component on the default first scene's "GameManager" object.
    using StartComponentInstaller = std::function<void(SceneObject& gameManager, App& app)>;
    using Hook = std::function<void()>;
    using HookId = int;

    static constexpr const char* kLogFileName = "brakmor.log";

    // Opens the home (creating files/, prefs/ and logs/), the log file, the settings store,
    // the package and the device profile, and becomes current. Throws StartUpError on a home
    // that cannot be written, a missing or malformed package or device profile.
    explicit App(AppOptions options);
    // Shutdown(), closes the log file it opened, and the previous App becomes current again.
    ~App();
    App(const App&) = delete;
    App& operator=(const App&) = delete;

    // The current App, or nullptr.
    static App* Current();

    static std::optional<Platform> ParsePlatform(std::string_view name);
    static const char* PlatformName(Platform platform);
    static std::optional<SystemLanguage> ParseSystemLanguage(std::string_view name);
    static const char* SystemLanguageName(SystemLanguage language);
    // The defaults for an absent profile, as JSON (also what docs/device-profile.md shows).
    static base::Json DefaultDeviceProfile();

    // Paths, forward slashes, no trailing slash.
    std::string DataPath() const { return package_->DataPath(); }
    std::string PersistentDataPath() const { return home_.FilesDir().string(); }
    std::string StreamingAssetsPath() const { return package_->StreamingAssetsPath(); }

    Platform GetPlatform() const { return platform_; }
    bool IsEditor() const { return platform_ == Platform::Editor; }
    EditorHost GetEditorHost() const { return editorHost_; }
    bool IsBattleTest() const { return options_.battleTest; }
    SystemLanguage GetSystemLanguage() const { return systemLanguage_; }
    NetworkReachability InternetReachability() const { return reachability_.load(); }
    // Devices lose and regain the network while running; tests and the device stand-in call this.
    void SetInternetReachability(NetworkReachability value) { reachability_.store(value); }

    // Asks the frame loop to quit after the current frame (the current Runtime, if any).
    // Safe from any thread.
    void Quit();
    bool QuitRequested() const { return quitRequested_.load(); }
    // Focus and pause as a phone reports them; forwarded to the current Runtime's components.
    void SetFocus(bool focused);
    void SetPause(bool paused);

    engine::Screen& Screen() { return screen_; }
    engine::Input& Input() { return input_; }
    engine::Settings& Settings() { return settings_; }
    const engine::Package& Package() const { return *package_; }
    const engine::Home& Home() const { return home_; }
    const base::Json& DeviceProfile() const { return profile_; }
    const AppOptions& Options() const { return options_; }

    // Reads a path as the engine hands them out: the package's forms ("<data path>!assets/...",
    // files below a directory package) and relative entry names from the package, any other
    // absolute path from disk.
    std::optional<base::Bytes> ReadFile(std::string_view path) const;
    bool FileExists(std::string_view path) const;

    // Memory collection of unused assets: the asset owners register what to drop.
    HookId AddUnloadUnusedAssetsHook(Hook hook);
    void RemoveUnloadUnusedAssetsHook(HookId id);
    // Runs every registered hook; returns how many ran.
    int UnloadUnusedAssets();

    // The shell fills this in with its start-up component; without it, the component type
    // named by the package's "startComponent" setting is used, if the engine knows it.
    void SetStartComponentInstaller(StartComponentInstaller installer);

    // A built-in object template by name (resources/<name>.json), read once and cached;
    // nullptr, with one error line naming the file and the fault, when missing or malformed.
    std::shared_ptr<const ObjectTemplate> LoadTemplate(std::string_view name);

    // The package's built-in font: every font file in resources/fonts/ (.ttf, .otf, .ttc),
    // chained in file-name order, read once. What the GUI overlay and text without a font of
    // their own draw with; nullptr, logged once, when the package carries none.
    static constexpr const char* kFontsDir = "resources/fonts";
    Font* BuiltInFont();

    // Connects the App to a frame loop: input advances at each frame start, the package's
    // built-in scenes become loadable by name, and a quit asked for before the loop existed
    // is passed on. The frame-start listener refers to the App, so the App must outlive the
    // runtime's frames; the scene source shares ownership of the package.
    void AttachTo(Runtime& runtime);
    // The package's first scene ("firstScene" in config/shell.json) when it names one;
    // otherwise the default first scene: an "init" root with its child "RootUIContainer", and
    // a "GameManager" object carrying the start-up component, both kept across scene loads.
    void LoadFirstScene(Runtime& runtime);

    // Saves the settings store and flushes the logs. Idempotent; the destructor calls it.
    void Shutdown();

  private:
    void ReadDeviceProfile();

    AppOptions options_;
    App* previous_ = nullptr;
    engine::Home home_;
    std::shared_ptr<engine::Package> package_;
    engine::Settings settings_;
    engine::Screen screen_;
    engine::Input input_;
    base::Json profile_;
    Platform platform_ = Platform::Android;
    EditorHost editorHost_ = EditorHost::Linux;
    SystemLanguage systemLanguage_ = SystemLanguage::English;
    std::atomic<NetworkReachability> reachability_{
        NetworkReachability::ReachableViaLocalAreaNetwork};
    std::atomic<bool> quitRequested_{false};
    StartComponentInstaller startInstaller_;
    std::map<std::string, std::shared_ptr<const ObjectTemplate>, std::less<>> templates_;
    std::unique_ptr<Font> builtInFont_;
    bool builtInFontRead_ = false;
    std::mutex hooksMutex_;
    std::map<HookId, Hook> unloadHooks_;
    HookId nextHook_ = 1;
    bool shutDown_ = false;
    bool ownsLogFile_ = false;
};

}  // namespace engine
