/*
 * Builds the application object from its options and answers the shell's questions about device,
 * files, assets and start-up. The constructor opens home, package and profile in turn, and a
 * failure there leaves as StartUpError before the App becomes current. AttachTo then connects it
 * to a Runtime, and LoadFirstScene fills that runtime's scenes. Templates, the built-in font and
 * the package's scenes come from one shared package; templates and the font are kept after the
 * first read. Shutdown saves the settings, at the latest from the destructor.
 */
#include "engine/app.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <system_error>

#include "base/files.h"
#include "engine/audio_source.h"
#include "engine/bundle_scene_source.h"
#include "engine/log.h"
#include "engine/object.h"
#include "engine/object_template.h"
#include "engine/package_scene_source.h"
#include "engine/runtime.h"
#include "engine/scene.h"
#include "engine/scene_manager.h"
#include "engine/scene_object.h"
#include "engine/text/font.h"
#include "engine/transform.h"

namespace engine {
namespace {

namespace fs = std::filesystem;

App*& CurrentSlot() {
    static App* current = nullptr;
    return current;
}

std::string Lower(std::string_view text) {
    std::string out(text);
    std::transform(out.begin(), out.end(), out.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return out;
}

// Indexed by the numeric value of SystemLanguage, so order and length must follow the enum: entry
// 0 is Afrikaans, entry 10 English and entry 42 Unknown. Inserting a name in one place only would
// shift every later language.
constexpr std::array<const char*, 43> kLanguageNames = {"Afrikaans",
                                                        "Arabic",
                                                        "Basque",
                                                        "Belarusian",
                                                        "Bulgarian",
                                                        "Catalan",
                                                        "Chinese",
                                                        "Czech",
                                                        "Danish",
                                                        "Dutch",
                                                        "English",
                                                        "Estonian",
                                                        "Faroese",
                                                        "Finnish",
                                                        "French",
                                                        "German",
                                                        "Greek",
                                                        "Hebrew",
                                                        "Hungarian",
                                                        "Icelandic",
                                                        "Indonesian",
                                                        "Italian",
                                                        "Japanese",
                                                        "Korean",
                                                        "Latvian",
                                                        "Lithuanian",
                                                        "Norwegian",
                                                        "Polish",
                                                        "Portuguese",
                                                        "Romanian",
                                                        "Russian",
                                                        "SerboCroatian",
                                                        "Slovak",
                                                        "Slovenian",
                                                        "Spanish",
                                                        "Swedish",
                                                        "Thai",
                                                        "Turkish",
                                                        "Ukrainian",
                                                        "Vietnamese",
                                                        "ChineseSimplified",
                                                        "ChineseTraditional",
                                                        "Unknown"};

engine::Home OpenHome(const fs::path& requested) {
    fs::path root = requested.empty() ? Home::DefaultRoot() : requested;
    auto home = Home::Open(root);
    if (!home) throw StartUpError(home.Error());
    return std::move(home).Value();
}

// An empty path is refused before Package::Open so the message can name the missing option. The
// package is held by shared_ptr because the scene source added in AttachTo shares it.
std::shared_ptr<engine::Package> OpenPackage(const fs::path& path) {
    if (path.empty()) throw StartUpError("no package given (--package)");
    auto package = Package::Open(path);
    if (!package) throw StartUpError(package.Error());
    return std::make_shared<engine::Package>(std::move(package).Value());
}

// Serves the package's scenes while keeping the package alive for as long as the scene
// manager holds the source.
class SharedPackageSceneSource : public SceneSource {
  public:
    explicit SharedPackageSceneSource(std::shared_ptr<const engine::Package> package)
        : package_(std::move(package)), source_(*package_) {}
    std::optional<SceneText> FindScene(std::string_view name) override {
        return source_.FindScene(name);
    }

  private:
    // Must stay declared before source_: members are built in this order, so source_ can refer to
    // *package_, and destroyed in reverse, so the package goes last.
    std::shared_ptr<const engine::Package> package_;
    PackageSceneSource source_;
};

}  // namespace

// Member order carries the start-up: options_ feeds home_ and package_, and settings_ takes its
// path from home_. Throwing here skips the destructor, so the slot is set last and a failed start
// leaves the previous App current.
App::App(AppOptions options)
    : options_(std::move(options)),
      home_(OpenHome(options_.home)),
      package_(OpenPackage(options_.packagePath)),
      settings_(home_.PrefsDir() / Settings::kFileName) {
    ReadDeviceProfile();
    // The override comes after the profile was read, so the profile's own platform must be valid
    // even when it is replaced.
    if (options_.platform) platform_ = *options_.platform;
    if (options_.logToFile) {
        std::string error;
        ownsLogFile_ = Log::OpenFile(home_.LogsDir() / kLogFileName, &error);
        if (!ownsLogFile_) Log::Warning(error);
    }
    settings_.Load();
    previous_ = CurrentSlot();
    CurrentSlot() = this;
}

App::~App() {
    Shutdown();
    // Closes the log only if this App opened it and it is still the open one; if another file has
    // been opened since, that stays open.
    if (ownsLogFile_ && Log::FilePath() == home_.LogsDir() / kLogFileName) Log::CloseFile();
    if (CurrentSlot() == this) CurrentSlot() = previous_;
}

App* App::Current() {
    return CurrentSlot();
}

std::optional<Platform> App::ParsePlatform(std::string_view name) {
    std::string n = Lower(name);
    if (n == "android") return Platform::Android;
    if (n == "ios") return Platform::IOS;
    if (n == "editor") return Platform::Editor;
    if (n == "linux") return Platform::Linux;
    return std::nullopt;
}

const char* App::PlatformName(Platform platform) {
    switch (platform) {
        case Platform::Android:
            return "android";
        case Platform::IOS:
            return "ios";
        case Platform::Editor:
            return "editor";
        case Platform::Linux:
            return "linux";
    }
    return "android";
}

std::optional<SystemLanguage> App::ParseSystemLanguage(std::string_view name) {
    std::string n = Lower(name);
    // The loop index is the enum value: "english" matches "English" at index 10 and gives
    // SystemLanguage::English. Case is ignored on both sides.
    for (std::size_t i = 0; i < kLanguageNames.size(); ++i) {
        if (Lower(kLanguageNames[i]) == n) return static_cast<SystemLanguage>(i);
    }
    return std::nullopt;
}

const char* App::SystemLanguageName(SystemLanguage language) {
    auto i = static_cast<std::size_t>(language);
    // A negative value turns into a huge index by the cast, so this one comparison covers both
    // ends.
    return i < kLanguageNames.size() ? kLanguageNames[i] : "Unknown";
}

base::Json App::DefaultDeviceProfile() {
    base::Json j = base::Json::object();
    j["platform"] = "android";
    j["editorHost"] = "linux";
    j["systemLanguage"] = "English";
    j["internetReachability"] = 2;
    j["screen"] = {{"width", 1920}, {"height", 1080}, {"dpi", 320}};
    return j;
}

void App::ReadDeviceProfile() {
    // Starts from the defaults so that each top-level key read below exists, whatever the file
    // leaves out. Members merge at the top level only: a file's "screen" object replaces the
    // default one whole.
    profile_ = DefaultDeviceProfile();
    if (options_.deviceProfile.empty()) {
        // Fall through to applying the defaults.
    } else {
        const std::string where = options_.deviceProfile.string();
        std::error_code ec;
        if (!fs::is_regular_file(options_.deviceProfile, ec))
            throw StartUpError("no such device profile: " + where);
        auto text = base::ReadAllText(options_.deviceProfile);
        if (!text) throw StartUpError("malformed device profile " + where + ": " + text.Error());
        // Limits nesting to 32 levels and the text to 1 MiB (1u << 20 = 1048576 bytes); anything
        // beyond is reported as a malformed profile.
        auto parsed =
            base::ParseJson(*text, base::JsonLimits{.maxDepth = 32, .maxBytes = 1u << 20});
        if (!parsed) throw StartUpError("malformed device profile " + where + ": " + parsed.error);
        if (!parsed.value.is_object())
            throw StartUpError("malformed device profile " + where +
                               ": the top level is not an object");
        // The file's members override the defaults; keys the engine does not know are kept
        // for the device layer.
        for (const auto& [key, value] : parsed.value.items()) profile_[key] = value;
    }

    // Always throws, so the code after each call may rely on the value that was checked, such as
    // the dereference of r further down.
    auto fail = [&](const std::string& what) {
        std::string where =
            options_.deviceProfile.empty() ? "(defaults)" : options_.deviceProfile.string();
        throw StartUpError("malformed device profile " + where + ": " + what);
    };
    const base::Json& p = profile_;
    if (!p["platform"].is_string() || !ParsePlatform(p["platform"].get<std::string>()))
        fail("\"platform\" must be one of android, ios, editor, linux");
    platform_ = *ParsePlatform(p["platform"].get<std::string>());

    const std::string host =
        p["editorHost"].is_string() ? Lower(p["editorHost"].get<std::string>()) : "";
    if (host == "linux")
        editorHost_ = EditorHost::Linux;
    else if (host == "macos")
        editorHost_ = EditorHost::MacOS;
    else if (host == "windows")
        editorHost_ = EditorHost::Windows;
    else
        fail("\"editorHost\" must be one of linux, macos, windows");

    const base::Json& lang = p["systemLanguage"];
    // Accepts a name or a code. The code is compared as long long before it is narrowed to int, so
    // a number such as 4294967306 is refused instead of wrapping to 10.
    if (lang.is_string() && ParseSystemLanguage(lang.get<std::string>())) {
        systemLanguage_ = *ParseSystemLanguage(lang.get<std::string>());
    } else if (lang.is_number_integer() && lang.get<long long>() >= 0 &&
               lang.get<long long>() < static_cast<long long>(kLanguageNames.size())) {
        systemLanguage_ = static_cast<SystemLanguage>(lang.get<int>());
    } else {
        fail("\"systemLanguage\" must be a language name (e.g. \"English\") or its code 0..42");
    }

    const base::Json& reach = p["internetReachability"];
    // Stays empty until a known number or word sets it, so wrong types, 3 and unknown words all
    // meet the same fail. "WiFi" is lowered to "wifi" and gives ReachableViaLocalAreaNetwork, the
    // same as 2.
    std::optional<NetworkReachability> r;
    if (reach.is_number_integer()) {
        long long v = reach.get<long long>();
        if (v >= 0 && v <= 2) r = static_cast<NetworkReachability>(v);
    } else if (reach.is_string()) {
        std::string v = Lower(reach.get<std::string>());
        if (v == "none" || v == "notreachable") r = NetworkReachability::NotReachable;
        if (v == "carrier" || v == "mobile")
            r = NetworkReachability::ReachableViaCarrierDataNetwork;
        if (v == "wifi" || v == "lan") r = NetworkReachability::ReachableViaLocalAreaNetwork;
    }
    if (!r) fail("\"internetReachability\" must be 0, 1, 2 or none, carrier, wifi");
    reachability_.store(*r);

    const base::Json& screen = p["screen"];
    if (!screen.is_object()) fail("\"screen\" must be an object");
    // An absent size uses the fallback, while a present one must be a whole number from 1 to
    // 100000. A profile with only {"width": 1280} in "screen" gives 1280 by 1080.
    auto dim = [&](const char* key, int fallback) {
        auto it = screen.find(key);
        if (it == screen.end()) return fallback;
        if (!it->is_number_integer() || it->get<long long>() <= 0 || it->get<long long>() > 100000)
            fail(std::string("\"screen.") + key + "\" must be a positive integer");
        return it->get<int>();
    };
    screen_.SetResolution(dim("width", 1920), dim("height", 1080));
    if (auto it = screen.find("dpi"); it != screen.end()) {
        if (!it->is_number() || it->get<double>() <= 0 || it->get<double>() > 100000)
            fail("\"screen.dpi\" must be a positive number up to 100000");
        screen_.SetDpi(it->get<float>());
    }
}

void App::Quit() {
    // Stored before the runtime is looked up, so a quit asked for with no Runtime is kept and
    // AttachTo passes it on.
    quitRequested_.store(true);
    if (Runtime* runtime = Runtime::Current()) runtime->RequestQuit();
}

void App::SetFocus(bool focused) {
    if (Runtime* runtime = Runtime::Current()) runtime->SetFocus(focused);
}

void App::SetPause(bool paused) {
    if (Runtime* runtime = Runtime::Current()) runtime->SetPause(paused);
}

std::optional<base::Bytes> App::ReadFile(std::string_view path) const {
    // A path the package recognizes is answered by the package alone; if the entry is missing
    // there, the disk is not tried.
    if (auto entry = package_->EntryOf(path)) return package_->ReadFile(*entry);
    auto bytes = base::ReadAllBytes(std::string(path));
    if (!bytes) return std::nullopt;
    return std::move(bytes).Value();
}

bool App::FileExists(std::string_view path) const {
    if (auto entry = package_->EntryOf(path)) return package_->Exists(*entry);
    std::error_code ec;
    return fs::is_regular_file(std::string(path), ec);
}

App::HookId App::AddUnloadUnusedAssetsHook(Hook hook) {
    std::lock_guard lock(hooksMutex_);
    // Ids grow from 1 and are not reused, and the map sorts by them, so hooks run in the order
    // they were added.
    HookId id = nextHook_++;
    unloadHooks_.emplace(id, std::move(hook));
    return id;
}

void App::RemoveUnloadUnusedAssetsHook(HookId id) {
    std::lock_guard lock(hooksMutex_);
    unloadHooks_.erase(id);
}

int App::UnloadUnusedAssets() {
    std::map<HookId, Hook> hooks;
    {
        // Copies the hooks so they run without the lock: hooksMutex_ is not recursive, and a hook
        // that adds or removes hooks would deadlock on it. Such changes take effect at the next
        // call, and the count returned is the size of this copy.
        std::lock_guard lock(hooksMutex_);
        hooks = unloadHooks_;
    }
    for (auto& [id, hook] : hooks) hook();
    return static_cast<int>(hooks.size());
}

void App::SetStartComponentInstaller(StartComponentInstaller installer) {
    startInstaller_ = std::move(installer);
}

// A hit in templates_ skips the package. Only a parsed template is stored, so a missing or broken
// one is looked up and logged again at the next request.
std::shared_ptr<const ObjectTemplate> App::LoadTemplate(std::string_view name) {
    if (auto it = templates_.find(name); it != templates_.end()) return it->second;
    const std::string entry = Package::TemplateEntry(name);
    // The name tests come first, so "../x" or an empty name is logged as not found without asking
    // Exists.
    if (name.empty() || name.find("..") != std::string_view::npos || !package_->Exists(entry)) {
        Log::Error("Object template '" + std::string(name) + "' not found in " +
                   package_->Describe(entry));
        return nullptr;
    }
    auto text = package_->ReadText(entry);
    if (!text) {
        Log::Error("Object template '" + std::string(name) +
                   "' cannot be read: " + package_->Describe(entry));
        return nullptr;
    }
    auto parsed = ObjectTemplate::Parse(*text, package_->Describe(entry));
    if (!parsed) {
        Log::Error(parsed.Error());
        return nullptr;
    }
    auto tmpl = std::move(parsed).Value();
    templates_.emplace(std::string(name), tmpl);
    return tmpl;
}

Font* App::BuiltInFont() {
    if (builtInFontRead_) return builtInFont_.get();
    // Set before the work, so a package without a usable font is searched and logged once, and
    // later calls return null straight away.
    builtInFontRead_ = true;
    std::unique_ptr<Font> chain;
    for (const std::string& entry : package_->List(kFontsDir)) {
        std::string lower = entry;
        for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        if (!lower.ends_with(".ttf") && !lower.ends_with(".otf") && !lower.ends_with(".ttc"))
            continue;
        auto bytes = package_->ReadFile(entry);
        if (!bytes) {
            Log::Error("Font cannot be read: " + package_->Describe(entry));
            continue;
        }
        // Passes the bare file name: "resources/fonts/a.ttf" becomes "a.ttf". Without a slash
        // rfind gives npos, and npos + 1 wraps to 0, keeping the whole entry.
        auto font = Font::Decode(entry.substr(entry.rfind('/') + 1), std::move(*bytes),
                                 package_->Describe(entry));
        if (!font) {
            Log::Error(font.Error());
            continue;
        }
        if (!chain)
            chain = std::move(*font);
        else
            chain->AddFallback(**font);
    }
    if (!chain)
        Log::Warning("The package carries no font in " + package_->Describe(kFontsDir) +
                     ": text is not drawn");
    builtInFont_ = std::move(chain);
    return builtInFont_.get();
}

void App::AttachTo(Runtime& runtime) {
    runtime.AddFrameStartListener([this] { input_.BeginFrame(); });
    runtime.Scenes().AddSource(std::make_shared<SharedPackageSceneSource>(package_));
    // Scenes inside loaded bundles, and package scenes that carry audio sources, work from the
    // first frame on.
    BundleSceneSource::EnsureInstalled(runtime);
    AudioSource::RegisterType();
    if (quitRequested_.load()) runtime.RequestQuit();
}

void App::LoadFirstScene(Runtime& runtime) {
    SceneManager& scenes = runtime.Scenes();
    // A named first scene ends here, so the start-up installer and component below are used only
    // for the default scene.
    if (std::string first = package_->FirstScene(); !first.empty()) {
        scenes.LoadScene(first);
        return;
    }
    // The UI root comes first, so the start-up component finds it from its very first step.
    SceneObject* init = SceneObject::Create("init");
    SceneObject* uiRoot = SceneObject::Create("RootUIContainer", TransformKind::Rect);
    uiRoot->GetTransform().SetParent(&init->GetTransform(), false);
    scenes.DontDestroyOnLoad(*init);

    SceneObject* gameManager = SceneObject::Create("GameManager");
    scenes.DontDestroyOnLoad(*gameManager);
    // The installer wins over the package: with one set, "startComponent" is not read. Both come
    // after DontDestroyOnLoad, so the object is already marked as kept when its component is
    // built.
    if (startInstaller_) {
        startInstaller_(*gameManager, *this);
    } else if (std::string type = package_->StartComponent(); !type.empty()) {
        // An unknown type logs its own error line; the objects stay for the shell to use.
        gameManager->AddComponent(type);
    } else {
        Log::Info(
            "Default first scene without a start-up component (none installed, no "
            "\"startComponent\")");
    }
}

void App::Shutdown() {
    // The flag makes the destructor's call do nothing after an explicit Shutdown, so settings
    // changed after the first call are not saved by it.
    if (shutDown_) return;
    shutDown_ = true;
    settings_.Save();
    Log::Flush();
}

}  // namespace engine
