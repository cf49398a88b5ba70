#pragma once
// The loading screen's component. It restarts the scripts with the language tables, shows the
// update's progress and status, asks the player through the confirm dialog when a decision is
// needed, and hands the screen to the script loading view when the scripts start. Its static
// lookups are the update subsystem's text source.
//
// The template is the object template "loading" in the bundle
// "res/internal/" + kTemplateFolder + "/ui/loading" + kTemplateSuffix.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "core/event_handler.h"
#include "engine/behaviour.h"
#include "engine/class_description.h"
#include "engine/handle.h"
#include "engine/routine.h"
#include "update/message_struct.h"

namespace engine {
class SceneObject;
}
namespace toolkit {
class UIProgressBar;
class UISprite;
class UILabel;
}  // namespace toolkit

namespace shell {

class LoadingUI : public engine::Behaviour {
  public:
    static constexpr const char* kRootPath = "init/RootUIContainer";
    static constexpr const char* kViewName = "LoadingView";
    static constexpr const char* kTemplateFolder = "prefabs";
    static constexpr const char* kTemplateSuffix = ".prefab";
    static constexpr const char* kLanguageKey = "default_lan";
    static constexpr const char* kLuaStartEvent = "ui_lua_start";
    static constexpr const char* kTimeoutEvent = "event_timeout_php_req";
    static constexpr const char* kErrorEvent = "event_error_php_req";

    // The bundle path of the loading template (without the bundle suffix).
    static std::string TemplateBundlePath();

    // The current language number.
    static inline std::int32_t cur = 1;

    // Puts up the loading screen (see the class comment for the template's path).
    static engine::Routine ShowLoadingGUI();
    // Destroys "init/RootUIContainer/LoadingView" when it exists.
    static void HideLoadingGUI();
    // Restarts the VM and runs the language scripts. A missing or failing script is logged and
    // the built-in tables take over, so the update never stalls on it.
    // The lookups below ask the scripts' functions of the running VM when it has them.
    static void StartLoadingLua();
    // The text of a built-in key in the current language; "" when it cannot be resolved.
    static std::string GetLanStr(std::string_view key);
    // The language number chosen from the device language.
    static std::int32_t GetLocalDefaultLan();
    // The short name of a language number ("En", "Zh", ...).
    static std::string GetLanShortName(std::int32_t lan);
    // Whether the running VM has the scripts' text lookup (else the built-in tables answer).
    static bool LanguageScriptsReady();

    // The live loading screen component, or null.
    static LoadingUI* Current();
    // Registers the component class (and its widget fields) for templates. Idempotent.
    static void RegisterClass();

    // The UI root's design size; a screen wider than it in ratio is fitted by height.
    static constexpr int kDesignWidth = 1280;
    static constexpr int kDesignHeight = 720;
    static bool FitsByHeight(int screenWidth, int screenHeight, int designWidth, int designHeight);
    bool fitByHeight() const { return fitByHeight_; }

    // The status and progress lines of the download and unpack messages.
    static std::string DownloadLine(std::int64_t received, std::int64_t total);
    static std::string UnzipLine(double fraction);

    // Widgets (set by the template).
    engine::Handle<engine::SceneObject> tipPanel;
    engine::Handle<toolkit::UIProgressBar> loadingProgress;
    engine::Handle<toolkit::UISprite> logo;
    engine::Handle<toolkit::UILabel> loadingTip;

    template <class D>
    static void Describe(D& d) {
        d.Name("LoadingUI").Base(engine::kClass<engine::Behaviour>);
        d.Field("tipPanel", &LoadingUI::tipPanel);
        d.Field("loadingProgress", &LoadingUI::loadingProgress);
        d.Field("logo", &LoadingUI::logo);
        d.Field("loadingTip", &LoadingUI::loadingTip);
    }

    void InitView();
    // The handler of "ui_on_versionupdate_message".
    void LoadingState(const MessageStruct& msg);
    // Stores the language number under "default_lan".
    static void SaveLanguage(std::int32_t lan);

    // Whether the request-failure events are still listened to.
    bool listeningRequestFailures() const { return listeningFailures_; }
    // The last status line and bar value shown (also without widgets).
    const std::string& status() const { return status_; }
    float progress() const { return progress_; }

    // Exit status of the process after the player cancelled an update dialog.
    static constexpr int kCancelExitStatus = 3;
    // The text of the update dialog the player cancelled (empty while none was).
    static inline std::string quitReason;
    // Quits the application for a cancelled update dialog (default: the App quits after the
    // frame); replaceable for tests.
    static inline std::function<void()> quitAction;
    // Restarts the version check; replaceable for tests (default: a new StartUpdateVersion
    // routine on the game manager's component).
    static inline std::function<void()> retryAction;

    void Awake() override;
    void Start() override;
    void OnDestroy() override;

  private:
    void OnLuaStart();
    void OnRequestFailure(const ScriptValue& request);
    void StopListeningFailures();
    void ShowDialog(const std::string& text, std::function<void()> onOK);
    void SetStatus(const std::string& text);
    void SetProgress(float value);
    static void QuitForCancel(const std::string& reason);
    static void Retry();

    EventHandler luaStartHandler_;
    EventHandler messageHandler_;
    EventHandler failureHandler_;
    std::string status_;
    float progress_ = 0;
    bool fitByHeight_ = false;
    bool listeningFailures_ = false;
    bool listeningAll_ = false;
};

}  // namespace shell
