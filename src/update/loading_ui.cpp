/*
 * Runs the loading screen shown during the update. ShowLoadingGUI restarts the Lua VM, loads the
 * template and places the view; Awake picks the language and subscribes to events, and
 * LoadingState turns each update message into status text, progress or a dialog. Texts come from
 * the scripts when they are ready and from built-in tables otherwise. OnLuaStart finally hands the
 * screen to the Lua view. The event handlers capture this, so they must be unregistered before the
 * object goes, which OnDestroy does.
 */
#include "update/loading_ui.h"

#include <cctype>
#include <exception>
#include <memory>
#include <utility>

#include "base/number_format.h"
#include "base/text_clip.h"
#include "bridge/lua_state.h"
#include "bridge/lua_table.h"
#include "core/app_facade.h"
#include "core/event_manager.h"
#include "core/game_manager.h"
#include "engine/app.h"
#include "engine/assets/template_asset.h"
#include "engine/component_registry.h"
#include "engine/log.h"
#include "engine/scene_object.h"
#include "engine/transform.h"
#include "localization/str_constants.h"
#include "net/http/php_loader.h"
#include "platform/platform_utils_sharp.h"
#include "resources/internal_data.h"
#include "resources/load_task_r.h"
#include "resources/resource_manager.h"
#include "scripting/lua_behaviour.h"
#include "scripting/lua_manager.h"
#include "toolkit/ui_label.h"
#include "toolkit/ui_progress_bar.h"
#include "toolkit/ui_root.h"
#include "toolkit/ui_sprite.h"
#include "ui/widgets/confirm_dialog.h"
#include "update/version_manager.h"

namespace shell {

namespace {

// The one live loading screen; the template makes it, the statics look it up.
engine::Handle<LoadingUI>& CurrentHandle() {
    // Created on first use, so the order in which static objects are initialised does not matter.
    static engine::Handle<LoadingUI> current;
    return current;
}

bridge::LuaState* ScriptState() {
    LuaManager* lua = AppFacade::Instance().luaManager();
    return lua ? lua->lua() : nullptr;
}

// The scripts answer a lookup when the running VM has their function; otherwise (no VM, the
// language script missing or failed) the built-in tables do.
bridge::LuaState* ScriptsWith(std::string_view function) {
    // Until the resources are complete the scripts are not asked, even when a VM is running.
    if (!InternalData::IsResComplete()) return nullptr;
    bridge::LuaState* lua = ScriptState();
    if (!lua) return nullptr;
    try {
        return lua->HasFunction(function) ? lua : nullptr;
    } catch (const std::exception&) {
        // A lookup that throws counts as a missing function, so the caller falls back to the
        // built-in tables.
        return nullptr;
    }
}

std::string TwoDecimals(double v) {
    // At least one digit before the point and two after it, so 0.5 becomes 0.50.
    return base::CsFormat("{0:0.00}", v);
}

// The failed request carried by a request-failure event or a RequestFailed message: the loader
// itself (time-out) or the first element of the error's list.
std::shared_ptr<PhpLoader> FailedLoader(const ScriptValue& v) {
    // The list case calls this function again on the first element, so nested lists are followed
    // down. An empty list, or a value that is neither loader nor list, gives null.
    if (const auto* loader = v.GetObject<std::shared_ptr<PhpLoader>>()) return *loader;
    if (const ScriptValue::List* list = v.GetList(); list && !list->empty())
        return FailedLoader(list->front());
    return nullptr;
}

}  // namespace

std::string LoadingUI::TemplateBundlePath() {
    return std::string("res/internal/") + kTemplateFolder + "/ui/loading" + kTemplateSuffix;
}

LoadingUI* LoadingUI::Current() {
    return CurrentHandle().Get();
}

void LoadingUI::RegisterClass() {
    // ShowLoadingGUI comes here each time it runs; the flag keeps the class from being described
    // twice.
    static bool registered = false;
    if (registered) return;
    registered = true;
    engine::ComponentRegistry::Instance().Describe<LoadingUI>();
}

engine::Routine LoadingUI::ShowLoadingGUI() {
    // Comes before the load, because the template carries a LoadingUI component that the registry
    // must know by then.
    RegisterClass();
    engine::SceneObject* root = engine::SceneObject::Find(kRootPath);
    if (root) {
        // An earlier view is removed at once instead of at the end of the frame, so that two views
        // never share the name while the new one is set up.
        if (engine::Transform* old = root->GetTransform().Find(kViewName))
            engine::Object::DestroyImmediate(&old->Owner());
        // The screen is laid out for the toolkit's root; the view fits it to the screen.
        if (!root->GetComponent<toolkit::UIRoot>()) root->AddComponent<toolkit::UIRoot>();
    }
    // Precedes the creation of the view, because Awake already asks the scripts for the language
    // and the logo's name. It runs without a UI root as well, since that is checked only further
    // down.
    StartLoadingLua();

    engine::TemplateAsset* tmpl = nullptr;
    ResourceManager* resources = AppFacade::Instance().resourceManager();
    // A package without the template is told by the warning below, not by a loader error.
    if (resources && resources->FileExists(TemplateBundlePath())) {
        // The shared pointer lives in the coroutine's frame and holds the task through the frames
        // waited for.
        std::shared_ptr<LoadTaskR> handle = resources->LoadAssetAsync(
            TemplateBundlePath(), "loading", engine::AssetType::Any, LoadSource::Auto);
        if (handle) {
            while (handle->KeepWaiting()) co_await engine::NextFrame{};
            // Null for a failed load and for an asset of another kind; both lead to the bare view
            // below.
            tmpl = dynamic_cast<engine::TemplateAsset*>(handle->resource());
        }
    }
    if (!root) {
        engine::Log::Warning(std::string("LoadingUI: no UI root \"") + kRootPath +
                             "\", no loading screen");
        co_return;
    }
    engine::SceneObject* view = nullptr;
    if (tmpl) {
        view = tmpl->Instantiate(&root->GetTransform());
    } else {
        // Without the template the update still needs someone to raise its dialogs.
        engine::Log::Warning("LoadingUI: the loading template \"loading\" of " +
                             TemplateBundlePath() +
                             " cannot be loaded; the update goes on without a loading screen");
        // Switched off before the component is added, so that Awake waits until the view hangs
        // under the root; Awake searches its parents for the UIRoot.
        view = engine::SceneObject::Create(kViewName, engine::TransformKind::Rect);
        view->SetActive(false);
        view->AddComponent<LoadingUI>();
    }
    if (!view) co_return;
    view->SetName(kViewName);
    view->GetTransform().SetParent(&root->GetTransform(), false);
    // Clears any scale and offset the template was stored with.
    view->GetTransform().SetLocalScale(engine::Vector3{1, 1, 1});
    view->GetTransform().SetLocalPosition(engine::Vector3{0, 0, 0});
    // Only the bare view was switched off. Its Awake runs now, with the parent in place.
    if (!tmpl) view->SetActive(true);
}

void LoadingUI::HideLoadingGUI() {
    // Does nothing when there is no view. Otherwise OnDestroy takes care of the event handlers.
    if (engine::SceneObject* view =
            engine::SceneObject::Find(std::string(kRootPath) + "/" + kViewName))
        engine::Object::Destroy(view);
}

void LoadingUI::StartLoadingLua() {
    LuaManager* lua = AppFacade::Instance().luaManager();
    if (!lua) {
        engine::Log::Error("LoadingUI: no LuaManager; the built-in texts are used");
        return;
    }
    try {
        // A VM from an earlier run is dropped first, so the scripts start with fresh globals.
        lua->DestroyLua();
        lua->InitStart();
    } catch (const std::exception& e) {
        engine::Log::Error(std::string("LoadingUI: the Lua VM did not start (") + e.what() +
                           "); the built-in texts are used");
        return;
    }
    // A package without the scripts is a plain case (a warning); a script that fails is an error.
    auto run = [lua](const char* file, const char* missing) {
        // Without a loader the file cannot be checked beforehand, and DoFile alone decides.
        if (lua->loader() && !lua->loader()->ReadFile(file)) {
            engine::Log::Warning(std::string("LoadingUI: no ") + file + " in the package" +
                                 missing);
            return false;
        }
        try {
            lua->DoFile(file);
            return true;
        } catch (const std::exception& e) {
            engine::Log::Error(std::string("LoadingUI: ") + file + " failed (" + e.what() + ")" +
                               missing);
            return false;
        }
    };
    if (run("Model/Language/StrConstants.lua", "; the built-in texts are used") &&
        !LanguageScriptsReady())
        engine::Log::Error(
            "LoadingUI: Model/Language/StrConstants.lua defines no StrConstants.GetStrSharp; "
            "the built-in texts are used");
    // Runs whatever became of the language script, as its result is not looked at.
    run("config.lua", "");
}

bool LoadingUI::LanguageScriptsReady() {
    return ScriptsWith("StrConstants.GetStrSharp") != nullptr;
}

std::string LoadingUI::GetLanStr(std::string_view key) {
    bridge::LuaState* lua = ScriptsWith("StrConstants.GetStrSharp");
    if (!lua) {
        // Covers a text asked for before Awake has created the tables.
        if (!StrConstants::Current()) StrConstants::CreateInstance(cur);
        return StrConstants::GetStrSharp(key);
    }
    try {
        ScriptValue v =
            lua->CallIfExists<ScriptValue>("StrConstants.GetStrSharp", std::string(key), cur);
        // An answer that is not a string gives an empty text, as does a script error below. Once
        // the script function exists, the built-in table is no longer asked.
        return v.AsString().value_or(std::string());
    } catch (const std::exception& e) {
        engine::Log::Error("LoadingUI: StrConstants.GetStrSharp(\"" + std::string(key) +
                           "\") failed: " + e.what());
        return {};
    }
}

std::int32_t LoadingUI::GetLocalDefaultLan() {
    if (bridge::LuaState* lua = ScriptsWith("StrConstants.GetLocalDefaultLan")) {
        try {
            ScriptValue v = lua->CallIfExists<ScriptValue>("StrConstants.GetLocalDefaultLan");
            // Only a number ends the search here. Another kind of value or a script error is
            // logged and falls through to the built-in choice by system language.
            if (auto n = v.AsInt()) return static_cast<std::int32_t>(*n);
            engine::Log::Error(
                "LoadingUI: StrConstants.GetLocalDefaultLan gave no number; the built-in choice is "
                "used");
        } catch (const std::exception& e) {
            engine::Log::Error(std::string("LoadingUI: StrConstants.GetLocalDefaultLan failed: ") +
                               e.what());
        }
    }
    return StrConstants::GetLocalDefaultLan(PlatformUtilsSharp::GetSystemLanguage());
}

std::string LoadingUI::GetLanShortName(std::int32_t lan) {
    if (bridge::LuaState* lua = ScriptsWith("StrConstants.GetLanShortName")) {
        try {
            ScriptValue v = lua->CallIfExists<ScriptValue>("StrConstants.GetLanShortName", lan);
            // Unlike in GetLanStr, an answer that is no string falls through to the built-in name,
            // as does an error.
            if (auto s = v.AsString()) return *s;
        } catch (const std::exception& e) {
            engine::Log::Error(std::string("LoadingUI: StrConstants.GetLanShortName failed: ") +
                               e.what());
        }
    }
    return StrConstants::GetLanShortName(lan);
}

void LoadingUI::SaveLanguage(std::int32_t lan) {
    if (engine::App* app = engine::App::Current()) {
        app->Settings().SetInt(kLanguageKey, lan);
        // Written out at once, so the choice does not depend on how this run ends. Without an app
        // nothing is stored.
        app->Settings().Save();
    }
}

bool LoadingUI::FitsByHeight(int screenWidth, int screenHeight, int designWidth, int designHeight) {
    return toolkit::UIRoot::FitsByHeight(screenWidth, screenHeight, designWidth, designHeight);
}

void LoadingUI::Awake() {
    // A newer screen simply takes over the handle; OnDestroy allows for that.
    CurrentHandle() = engine::Handle<LoadingUI>(this);

    if (engine::App* app = engine::App::Current())
        fitByHeight_ = FitsByHeight(app->Screen().Width(), app->Screen().Height(), kDesignWidth,
                                    kDesignHeight);
    // The UI root the screen hangs under fits the screen that way.
    if (auto* root = GetComponentInParent<toolkit::UIRoot>(true)) {
        // One of fitHeight and fitWidth is on and the other off, both taken from the comparison
        // with the design size above. UpdateScale has to come last, so that it works from the new
        // values.
        root->scalingStyle = toolkit::UIRoot::Scaling::Constrained;
        root->manualWidth = kDesignWidth;
        root->manualHeight = kDesignHeight;
        root->fitHeight = fitByHeight_;
        root->fitWidth = !fitByHeight_;
        root->UpdateScale();
    }

    engine::App* app = engine::App::Current();
    if (app && app->Settings().HasKey(kLanguageKey)) {
        cur = app->Settings().GetInt(kLanguageKey, 1);
    } else {
        // Only the first start chooses by default. The choice is stored, so later starts take the
        // branch above even if the system language has changed.
        cur = GetLocalDefaultLan();
        SaveLanguage(cur);
    }
    // Needs cur to be settled, as the tables are created for that language.
    StrConstants::CreateInstance(cur);

    if (EventManager* events = AppFacade::Instance().eventManager()) {
        // The handlers are kept as members because unregistering needs the same ones again.
        luaStartHandler_ = EventHandler([this](const ScriptValue&) { OnLuaStart(); });
        messageHandler_ = EventHandler([this](const ScriptValue& v) {
            // An event that carries something other than a MessageStruct is ignored.
            if (const MessageStruct* m = v.GetObject<MessageStruct>()) LoadingState(*m);
        });
        failureHandler_ = EventHandler([this](const ScriptValue& v) { OnRequestFailure(v); });
        events->RegisterEvent(kLuaStartEvent, luaStartHandler_);
        events->RegisterEvent(VersionManager::UPDATE_MESSAGE_EVENT, messageHandler_);
        events->RegisterEvent(kTimeoutEvent, failureHandler_);
        events->RegisterEvent(kErrorEvent, failureHandler_);
        // Two flags, because the failure events can be dropped before the others: on Finish, or on
        // a failure outside the update.
        listeningAll_ = true;
        listeningFailures_ = true;
    }
    // Comes after the language is chosen, since the logo's name depends on it.
    InitView();
}

void LoadingUI::InitView() {
    if (toolkit::UISprite* sprite = logo.Get()) {
        std::string shortName = GetLanShortName(cur);
        // The cast to unsigned char is needed because tolower is undefined for negative values
        // other than EOF. A short name "EN" thus leads to the sprite "en_cover_cover_logo".
        for (char& c : shortName)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        sprite->SetSpriteName(base::CsFormat("{0}_cover_cover_logo", shortName));
        sprite->SetAlpha(1.0f);
    }
    if (toolkit::UIProgressBar* bar = loadingProgress.Get()) {
        // The bar's parent holds the whole progress display; OnLuaStart switches the same object
        // off again.
        if (engine::SceneObject* group = bar->Owner().Parent()) group->SetActive(true);
        // A label wired in the template wins; otherwise the bar's child named "Label" is used. If
        // that has no UILabel either, SetStatus just stores the text.
        if (!loadingTip) {
            if (engine::Transform* label = bar->GetTransform().Find("Label"))
                loadingTip = engine::Handle<toolkit::UILabel>(
                    label->Owner().GetComponent<toolkit::UILabel>());
        }
    }
}

void LoadingUI::Start() {
    // Spine's UI animations come up switched off in the template.
    Owner().VisitHierarchy(true, [](const engine::SceneObject& o) {
        // Found by class name and enabled through the Behaviour base, so this code needs no Spine
        // type.
        for (engine::Component* c : o.GetComponents("SkeletonGraphic"))
            if (auto* b = dynamic_cast<engine::Behaviour*>(c)) b->SetEnabled(true);
        return true;
    });
}

void LoadingUI::OnDestroy() {
    if (EventManager* events = AppFacade::Instance().eventManager(); events && listeningAll_) {
        events->UnregisterEvent(kLuaStartEvent, luaStartHandler_);
        events->UnregisterEvent(VersionManager::UPDATE_MESSAGE_EVENT, messageHandler_);
        StopListeningFailures();
    }
    listeningAll_ = false;
    // A newer screen may already be in the handle, and clearing it without this check would make
    // Current() lose that one.
    if (CurrentHandle().Get() == this) CurrentHandle() = {};
}

void LoadingUI::StopListeningFailures() {
    // Finish, a failure outside the update and OnDestroy can each lead here; after the first call
    // the rest do nothing.
    if (!listeningFailures_) return;
    listeningFailures_ = false;
    if (EventManager* events = AppFacade::Instance().eventManager()) {
        events->UnregisterEvent(kTimeoutEvent, failureHandler_);
        events->UnregisterEvent(kErrorEvent, failureHandler_);
    }
}

void LoadingUI::SetStatus(const std::string& text) {
    // Kept even when there is no label, as on the bare view; SetProgress treats its value the same
    // way.
    status_ = text;
    if (toolkit::UILabel* label = loadingTip.Get()) label->SetText(text);
}

void LoadingUI::SetProgress(float value) {
    progress_ = value;
    if (toolkit::UIProgressBar* bar = loadingProgress.Get()) bar->SetValue(value);
}

std::string LoadingUI::DownloadLine(std::int64_t received, std::int64_t total) {
    // A megabyte is 1,000,000 bytes here: 1,500,000 of 20,000,000 gives "1.50m/20.00m" after the
    // translated prefix and a colon.
    return GetLanStr("Download_Resource_Files") + ":" +
           TwoDecimals(static_cast<double>(received) / 1000000.0) + "m/" +
           TwoDecimals(static_cast<double>(total) / 1000000.0) + "m";
}

// A fraction of 0.256 reads "25.60%", with the translated texts directly before and after it.
std::string LoadingUI::UnzipLine(double fraction) {
    // The texts are joined around the number instead of being used as a format, so a brace in
    // a translation cannot break it.
    return GetLanStr("Decompressing_Files") + TwoDecimals(fraction * 100.0) + "%" +
           GetLanStr("NoWifiFee");
}

void LoadingUI::LoadingState(const MessageStruct& msg) {
    // An index past the end yields an empty value, so a message with too few parameters gets the
    // value_or defaults below. That value is static because the lambda returns a reference to it.
    auto param = [&](std::size_t i) -> const ScriptValue& {
        static const ScriptValue none;
        return i < msg.param.size() ? msg.param[i] : none;
    };
    switch (msg.e) {
        case Message::CheckVersion:
            SetStatus(GetLanStr("CheckVersion"));
            break;
        case Message::CheckVersionFailed:
            ShowDialog(GetLanStr("CheckVersionFail") + param(0).AsString().value_or(""),
                       &LoadingUI::Retry);
            break;
        case Message::Download: {
            const std::int64_t received = param(0).AsInt().value_or(0);
            const std::int64_t total = param(1).AsInt().value_or(0);
            // A total of zero or less shows an empty bar instead of dividing by it. The division
            // is done in double, since float cannot hold every byte count above 16,777,216;
            // 5,000,000 of 20,000,000 gives 0.25.
            SetProgress(total > 0 ? static_cast<float>(static_cast<double>(received) /
                                                       static_cast<double>(total))
                                  : 0.0f);
            SetStatus(DownloadLine(received, total));
            break;
        }
        case Message::DownloadSucc:
            SetStatus(GetLanStr("Downloaded"));
            break;
        case Message::DownloadUseMobileData:
            // OK only raises the flag; nothing is restarted from here.
            ShowDialog(GetLanStr("DownloadUseMobileData"),
                       [] { VersionManager::useMobileData = true; });
            break;
        case Message::DownloadUseWifi:
            // Closes whichever dialog is showing, not just the question about mobile data.
            ConfirmDialog::Close();
            break;
        case Message::DownloadFailed:
            // Three failures share one text, and the number tells them apart: 300 for the
            // download, 301 for ZipError, 302 for UnzipFailed.
            ShowDialog(GetLanStr("MD5DownloadErrorInfo") + "[300]", &LoadingUI::Retry);
            break;
        case Message::ZipError:
            ShowDialog(GetLanStr("MD5DownloadErrorInfo") + "[301]", &LoadingUI::Retry);
            break;
        case Message::Unzip: {
            const double fraction = param(0).AsNumber().value_or(0.0);
            SetProgress(static_cast<float>(fraction));
            SetStatus(UnzipLine(fraction));
            break;
        }
        case Message::UnzipFailed:
            ShowDialog(GetLanStr("MD5DownloadErrorInfo") + "[302]", &LoadingUI::Retry);
            break;
        case Message::Finish:
            SetStatus(GetLanStr("UpdateFinish"));
            // From here on a failed request no longer raises a dialog on this screen.
            StopListeningFailures();
            break;
        case Message::UpdateClient: {
            // Copied into the callback, because msg is only a reference and the player answers
            // after this call has returned.
            std::string url = param(0).AsString().value_or("");
            ShowDialog(GetLanStr("FORCE_UPDATE"), [url] {
                engine::Log::Error(base::ClipText(url));
                PlatformUtilsSharp::OpenUrl(url);
            });
            break;
        }
        case Message::RequestFailed: {
            // The callback shares ownership of the loader, so the same request can be sent again
            // whenever the player answers. If no loader was found, the dialog still appears but OK
            // sends nothing.
            std::shared_ptr<PhpLoader> loader = FailedLoader(param(0));
            ShowDialog(GetLanStr("CheckVersionFail"), [loader] {
                if (!loader) return;
                try {
                    // Runs from a button click, so a failure is logged here instead of travelling
                    // up through the click handling.
                    loader->Load();
                } catch (const std::exception& e) {
                    engine::Log::Error(
                        std::string("LoadingUI: the failed request cannot be sent again: ") +
                        e.what());
                }
            });
            break;
        }
        default:
            break;
    }
}

void LoadingUI::ShowDialog(const std::string& text, std::function<void()> onOK) {
    // With a cancel callback set, each dialog raised here has two buttons, and cancelling quits.
    // The text is captured by value, since it becomes the reason for quitting after this call has
    // ended.
    ConfirmDialog::Show(
        text, std::move(onOK), [text] { QuitForCancel(text); }, GetLanStr("Btn_Ok"),
        GetLanStr("Btn_Cancel"), GetLanStr("BtnLabel_Title"));
}

void LoadingUI::OnRequestFailure(const ScriptValue& request) {
    GameManager* game = AppFacade::Instance().gameManager();
    // A failed request raises a dialog only while the game is in this state. In another state, or
    // without a GameManager, the screen stops listening for failures, and only a new screen's
    // Awake subscribes again.
    if (game && game->CurrentStateName() == std::optional<std::string>("ProcUpdate")) {
        LoadingState(MessageStruct{Message::RequestFailed, {request}});
        return;
    }
    StopListeningFailures();
}

void LoadingUI::OnLuaStart() {
    // Hidden before the VM is looked for, so the bar disappears even when the Lua view cannot be
    // started.
    if (toolkit::UIProgressBar* bar = loadingProgress.Get()) {
        if (engine::SceneObject* group = bar->Owner().Parent()) group->SetActive(false);
    }
    bridge::LuaState* lua = ScriptState();
    if (!lua) {
        engine::Log::Error("LoadingUI: no Lua VM for View/Loading/LoadingView");
        return;
    }
    auto* behaviour = Owner().AddComponent<LuaBehaviour>();
    try {
        // Loading the module comes first because the call below needs its LoadingView table. The
        // view that call returns is then given to the behaviour added above.
        lua->Require("View/Loading/LoadingView");
        bridge::LuaTable view = lua->Call<bridge::LuaTable>("LoadingView.new");
        behaviour->Init(view);
    } catch (const std::exception& e) {
        engine::Log::Error(std::string("LoadingUI: View/Loading/LoadingView failed: ") + e.what());
    }
}

void LoadingUI::Retry() {
    // A retryAction that is set replaces the restart of the version check entirely.
    if (retryAction) {
        retryAction();
        return;
    }
    if (VersionManager* version = AppFacade::Instance().versionManager())
        version->RestartUpdateVersion();
}

void LoadingUI::QuitForCancel(const std::string& reason) {
    // Set before quitAction runs, so the action can already read the reason. As with Retry, a set
    // action replaces the default, here quitting the app.
    quitReason = reason;
    if (quitAction) {
        quitAction();
        return;
    }
    // The dialog's text was just on the screen (and, headless, in the terminal mirror and the
    // log file); saying it again here would print it twice.
    engine::Log::Warning("LoadingUI: the player cancelled the update dialog");
    if (engine::App* app = engine::App::Current()) app->Quit();
}

}  // namespace shell
