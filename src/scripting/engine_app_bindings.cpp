/*
 * Gives scripts the engine's time, application, screen, screenshot, settings and logging functions
 * as static Lua classes. RegisterEngineAppLua runs one registration function per area, and each
 * binds small functions that look up the running application or runtime when a script calls them,
 * so no pointer is held between calls. Engine enums are exposed as tables, with the platform first
 * translated to the numbers scripts expect. Logging also runs a short Lua chunk at registration,
 * which wraps two of the functions just bound.
 */
#include <stdexcept>
#include <string>

#include "bridge/bridge.h"
#include "engine/app.h"
#include "engine/log.h"
#include "engine/raster/screen_capture.h"
#include "engine/runtime.h"
#include "engine/time.h"
#include "scripting/engine_bindings.h"

namespace shell {
namespace {

// Throws where a null pointer would otherwise be dereferenced, so the bindings below can chain
// calls on the result without checks of their own.
engine::App& CurrentApp() {
    engine::App* app = engine::App::Current();
    if (app == nullptr) throw std::runtime_error("no application is running");
    return *app;
}

// The engine's runtime platform numbers, which the scripts compare against.
enum class RuntimePlatform {
    // The numbers have gaps, so each is written out; reordering or renumbering the entries would
    // break script comparisons.
    OSXEditor = 0,
    OSXPlayer = 1,
    WindowsPlayer = 2,
    WindowsEditor = 7,
    IPhonePlayer = 8,
    Android = 11,
    LinuxPlayer = 13,
    LinuxEditor = 16,
};

// Maps the engine's platform to the script numbers. The editor is split further by its host
// system, so an editor on Windows gives WindowsEditor, 7. OSXPlayer and WindowsPlayer exist for
// scripts to name, but are not returned from here.
RuntimePlatform PlatformOf(const engine::App& app) {
    switch (app.GetPlatform()) {
        case engine::Platform::Android:
            return RuntimePlatform::Android;
        case engine::Platform::IOS:
            return RuntimePlatform::IPhonePlayer;
        case engine::Platform::Linux:
            return RuntimePlatform::LinuxPlayer;
        case engine::Platform::Editor:
            switch (app.GetEditorHost()) {
                case engine::EditorHost::MacOS:
                    return RuntimePlatform::OSXEditor;
                case engine::EditorHost::Windows:
                    return RuntimePlatform::WindowsEditor;
                case engine::EditorHost::Linux:
                    return RuntimePlatform::LinuxEditor;
            }
    }
    // Reached only when a platform or editor host matches none of the cases above.
    return RuntimePlatform::Android;
}

// Debug.Log and friends take any value and log its tostring() text. Errors and exceptions
// carry the script's traceback as their stack trace, as an engine gives its own: it shows
// where they came from, and the crash logger tells them apart by it.
template <engine::LogType kType>
void DebugWrite(const bridge::LuaRef& value, std::optional<std::string> trace) {
    // The wrapper hands "\nstack traceback:..." (a traceback with an empty message).
    std::string t = trace.value_or("");
    // Just one leading newline is removed, and the front is read only after the empty test. A call
    // without a trace logs an empty one.
    if (!t.empty() && t.front() == '\n') t.erase(0, 1);
    engine::Log::Write(kType, value.ToString(), t);
}

// A property given one function is read-only for scripts; fixedDeltaTime and timeScale have a
// setter as well.
void RegisterTime(bridge::LuaState& lua) {
    using engine::Time;
    bridge::Class<Time>(lua, "Time")
        .StaticProperty("deltaTime", &Time::DeltaTime)
        .StaticProperty("unscaledDeltaTime", &Time::UnscaledDeltaTime)
        .StaticProperty("smoothDeltaTime", &Time::SmoothDeltaTime)
        .StaticProperty("time", &Time::CurrentTime)
        .StaticProperty("unscaledTime", &Time::UnscaledTime)
        .StaticProperty("realtimeSinceStartup", &Time::RealtimeSinceStartup)
        .StaticProperty("frameCount", &Time::FrameCount)
        .StaticProperty("fixedDeltaTime", &Time::FixedDeltaTime, &Time::SetFixedDeltaTime)
        .StaticProperty("timeScale", &Time::TimeScale, &Time::SetTimeScale);
}

void RegisterApplication(bridge::LuaState& lua) {
    // Platform, reachability and language tables are registered next to Application, whose
    // properties return values of these enums.
    bridge::EnumTable<RuntimePlatform>(lua, "RuntimePlatform")
        .Value("OSXEditor", RuntimePlatform::OSXEditor)
        .Value("OSXPlayer", RuntimePlatform::OSXPlayer)
        .Value("WindowsPlayer", RuntimePlatform::WindowsPlayer)
        .Value("WindowsEditor", RuntimePlatform::WindowsEditor)
        .Value("IPhonePlayer", RuntimePlatform::IPhonePlayer)
        .Value("Android", RuntimePlatform::Android)
        .Value("LinuxPlayer", RuntimePlatform::LinuxPlayer)
        .Value("LinuxEditor", RuntimePlatform::LinuxEditor);
    bridge::EnumTable<engine::NetworkReachability>(lua, "NetworkReachability")
        .Value("NotReachable", engine::NetworkReachability::NotReachable)
        .Value("ReachableViaCarrierDataNetwork",
               engine::NetworkReachability::ReachableViaCarrierDataNetwork)
        .Value("ReachableViaLocalAreaNetwork",
               engine::NetworkReachability::ReachableViaLocalAreaNetwork);
    {
        // The inner block ends the life of the table object before Application is registered.
        bridge::EnumTable<engine::SystemLanguage> languages(lua, "SystemLanguage");
        // Relies on the languages being numbered from 0 without gaps and on Unknown being the
        // last: the loop includes Unknown, but an entry added after it would not reach the
        // scripts.
        for (int i = 0; i <= static_cast<int>(engine::SystemLanguage::Unknown); ++i) {
            auto l = static_cast<engine::SystemLanguage>(i);
            languages.Value(engine::App::SystemLanguageName(l), l);
        }
    }

    // An empty local type that serves only as a tag for the bridge class, since everything on it
    // is static. Screen, PlayerPrefs and the others below do the same.
    struct Application {};
    // Most entries throw through CurrentApp when no application is running. The exceptions are
    // isPlaying, which is the constant true, and targetFrameRate, which depends on the runtime
    // instead.
    bridge::Class<Application>(lua, "Application")
        .StaticProperty("dataPath", [] { return CurrentApp().DataPath(); })
        .StaticProperty("persistentDataPath", [] { return CurrentApp().PersistentDataPath(); })
        .StaticProperty("streamingAssetsPath", [] { return CurrentApp().StreamingAssetsPath(); })
        .StaticProperty("platform", [] { return PlatformOf(CurrentApp()); })
        .StaticProperty("isEditor", [] { return CurrentApp().IsEditor(); })
        .StaticProperty("isMobilePlatform",
                        [] {
                            // In the editor the platform is Editor, so this is false there
                            // whatever the host system.
                            auto p = CurrentApp().GetPlatform();
                            return p == engine::Platform::Android || p == engine::Platform::IOS;
                        })
        .StaticProperty("isPlaying", [] { return true; })
        .StaticProperty("internetReachability", [] { return CurrentApp().InternetReachability(); })
        .StaticProperty("systemLanguage", [] { return CurrentApp().GetSystemLanguage(); })
        .StaticProperty("identifier",
                        [] { return CurrentApp().Package().ConfigString("packageName"); })
        .StaticProperty(
            "targetFrameRate",
            [] {
                // With no runtime the getter gives 0 and the setter does nothing, so a rate set
                // that early is lost.
                engine::Runtime* rt = engine::Runtime::Current();
                return rt ? rt->GetClock().TargetFps() : 0;
            },
            [](int fps) {
                if (engine::Runtime* rt = engine::Runtime::Current())
                    rt->GetClock().SetTargetFps(fps);
            })
        .Static("Quit", [] { CurrentApp().Quit(); });
}

void RegisterScreen(bridge::LuaState& lua) {
    struct Screen {};
    // SetResolution accepts a third boolean, true when left out, and does not use it; only width
    // and height reach the screen.
    bridge::Class<Screen>(lua, "Screen")
        .StaticProperty("width", [] { return CurrentApp().Screen().Width(); })
        .StaticProperty("height", [] { return CurrentApp().Screen().Height(); })
        .StaticProperty("dpi", [] { return CurrentApp().Screen().Dpi(); })
        .StaticProperty(
            "sleepTimeout", [] { return CurrentApp().Screen().SleepTimeout(); },
            [](int value) { CurrentApp().Screen().SetSleepTimeout(value); })
        .Static(
            "SetResolution",
            [](int width, int height, bool) { CurrentApp().Screen().SetResolution(width, height); },
            bridge::Defaults(true));
    // Named values for a script to assign to Screen.sleepTimeout.
    struct SleepTimeout {};
    bridge::Class<SleepTimeout>(lua, "SleepTimeout")
        .Constant("NeverSleep", engine::Screen::kNeverSleep)
        .Constant("SystemSetting", engine::Screen::kSystemSetting);
}

void RegisterScreenCapture(bridge::LuaState& lua) {
    struct ScreenCapture {};
    bridge::Class<ScreenCapture>(lua, "ScreenCapture")
        .Static(
            "CaptureScreenshot",
            [](std::string filename, int superSize) {
                // A call with only a file name passes a superSize of 1.
                engine::ScreenCapture::CaptureScreenshot(filename, superSize);
            },
            bridge::Defaults(1));
}

// Each call goes to the application's settings store. A getter called with only a key hands the
// store 0, 0.0 or an empty string as the default, so GetInt("level") asks for "level" with 0. The
// setters and deletes do not call Save; a script does that itself and gets its result back.
void RegisterPlayerPrefs(bridge::LuaState& lua) {
    struct PlayerPrefs {};
    bridge::Class<PlayerPrefs>(lua, "PlayerPrefs")
        .Static(
            "GetInt",
            [](std::string_view key, int def) { return CurrentApp().Settings().GetInt(key, def); },
            bridge::Defaults(0))
        .Static(
            "GetFloat",
            [](std::string_view key, float def) {
                return CurrentApp().Settings().GetFloat(key, def);
            },
            bridge::Defaults(0.0f))
        .Static(
            "GetString",
            [](std::string_view key, std::string def) {
                return CurrentApp().Settings().GetString(key, def);
            },
            bridge::Defaults(std::string()))
        .Static("SetInt",
                [](std::string_view key, int v) { CurrentApp().Settings().SetInt(key, v); })
        .Static("SetFloat",
                [](std::string_view key, float v) { CurrentApp().Settings().SetFloat(key, v); })
        .Static("SetString", [](std::string_view key,
                                std::string_view v) { CurrentApp().Settings().SetString(key, v); })
        .Static("HasKey", [](std::string_view key) { return CurrentApp().Settings().HasKey(key); })
        .Static("DeleteKey", [](std::string_view key) { CurrentApp().Settings().DeleteKey(key); })
        .Static("DeleteAll", [] { CurrentApp().Settings().DeleteAll(); })
        .Static("Save", [] { return CurrentApp().Settings().Save(); });
}

// One template serves all four functions, with the log type fixed at compile time. The Lua chunk
// must run after the registration, because it keeps the bound LogError and LogException as locals
// and puts wrappers in their place. In traceback, level 1 is the wrapper itself, so level 2 makes
// the trace start at the script line that called it. The wrappers take one value and drop further
// arguments.
void RegisterDebug(bridge::LuaState& lua) {
    struct Debug {};
    bridge::Class<Debug>(lua, "Debug")
        .Static("Log", &DebugWrite<engine::LogType::Log>)
        .Static("LogWarning", &DebugWrite<engine::LogType::Warning>)
        .Static("LogError", &DebugWrite<engine::LogType::Error>)
        .Static("LogException", &DebugWrite<engine::LogType::Exception>);
    // Errors and exceptions carry the caller's traceback, so repeats of one fault are told apart
    // and each shows its file and line.
    lua.DoString(
        "local raw, traceback = Debug.LogError, debug.traceback\n"
        "Debug.LogError = function(v) raw(v, traceback('', 2)) end\n"
        "local rawx = Debug.LogException\n"
        "Debug.LogException = function(v) rawx(v, traceback('', 2)) end\n",
        "=Debug");
}

}  // namespace

// The VM needs Lua's debug library open before this call, since the chunk in RegisterDebug reads
// debug.traceback as soon as it runs.
void RegisterEngineAppLua(bridge::LuaState& lua) {
    RegisterTime(lua);
    RegisterApplication(lua);
    RegisterScreen(lua);
    RegisterScreenCapture(lua);
    RegisterPlayerPrefs(lua);
    RegisterDebug(lua);
}

}  // namespace shell
