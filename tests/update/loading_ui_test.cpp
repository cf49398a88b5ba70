// The loading screen: its update-message table (status lines, bar, dialogs and their actions),
// the language choice kept in the settings store, the gateway-failure handling, the script
// hand-over, and the fall-back to the built-in texts when the language scripts are missing or
// fail.

#include "update/loading_ui.h"

#include <gtest/gtest.h>

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "core/event_manager.h"
#include "core/manager_name.h"
#include "device/android_host_classes.h"
#include "device/device.h"
#include "engine/asset_load_queue.h"
#include "engine/bundle_writer.h"
#include "engine/log.h"
#include "engine/transform.h"
#include "localization/str_constants.h"
#include "net/http/http_manager.h"
#include "net/http/http_reqeust_vo.h"
#include "net/http/php_loader.h"
#include "resources/bundle_manager.h"
#include "resources/resource_manager.h"
#include "scripting/lua_behaviour.h"
#include "support/shell/shell_world.h"
#include "toolkit/ui_label.h"
#include "toolkit/ui_progress_bar.h"
#include "toolkit/ui_root.h"
#include "toolkit/ui_sprite.h"
#include "ui/widgets/confirm_dialog.h"
#include "update/default_confirm_dialog.h"
#include "update/loading_ui_lua.h"
#include "update/message_struct_lua.h"
#include "update/package_job.h"
#include "update/version_manager.h"

namespace {

using shell::ConfirmDialog;
using shell::LoadingUI;
using shell::Message;
using shell::MessageStruct;
using shell::ScriptValue;

// The first text already ends in its status code. The download text does not, and the screen
// appends [300], [301] or [302] to it depending on which step failed.
constexpr const char* kEnglishFail = "Please check your network and try again later.[status:100]";
constexpr const char* kEnglishDownloadFail = "Download failed, please try again.";

// Error and warning lines logged while it lives.
class LogCapture {
  public:
    // The listener holds this object's address, so the capture has to stay where it was built
    // until the destructor removes the listener.
    LogCapture() {
        id_ = engine::Log::AddListener(
            [this](const std::string& m, const std::string&, engine::LogType t) {
                if (t == engine::LogType::Log) return;
                // Lines may be logged on another thread while a test calls Has, so both sides take
                // the lock.
                std::lock_guard lock(mutex_);
                lines_.push_back(m);
            });
    }
    // The destructor's body runs before the members are destroyed, so no logged line can reach a
    // dead vector or mutex.
    ~LogCapture() { engine::Log::RemoveListener(id_); }
    bool Has(const std::string& part) const {
        std::lock_guard lock(mutex_);
        for (const auto& l : lines_)
            if (l.find(part) != std::string::npos) return true;
        return false;
    }

  private:
    // Mutable because Has is const and still has to lock.
    mutable std::mutex mutex_;
    std::vector<std::string> lines_;
    engine::Log::ListenerId id_ = 0;
};

// SetUp builds the managers, the scene root and the confirm dialog, but not the loading screen.
// Tests call MakeScreen themselves, so that a stored language, a procedure or scripts can be put
// in place first; the screen reads the language as it wakes. Send then plays the part of the
// updater, and the widget pointers show the result.
class LoadingUITest : public ::testing::Test {
  protected:
    explicit LoadingUITest(testsupport::ShellWorld::Options options = {}) : env(options) {}

    void SetUp() override {
        env.AddManagers({shell::ManagerName::Lua, shell::ManagerName::Resource,
                         shell::ManagerName::Game, shell::ManagerName::Event,
                         shell::ManagerName::HTTP});
        auto& facade = env.facade();
        lua = facade.luaManager();
        resources = facade.resourceManager();
        game = facade.gameManager();
        events = facade.eventManager();
        http = facade.httpManager();
        // The dialog installer looks for the UI root and returns null without one, so these two
        // objects must exist before Install is called.
        init = engine::SceneObject::Create("init");
        root = engine::SceneObject::Create("RootUIContainer", engine::TransformKind::Rect);
        root->GetTransform().SetParent(&init->GetTransform(), false);
        // Install also returns null when a dialog is already there, so this check catches one left
        // over from an earlier test.
        ASSERT_NE(shell::DefaultConfirmDialog::Install(), nullptr);
        ASSERT_TRUE(ConfirmDialog::instance);
        // The language, quit reason, actions and mobile-data flag are static and outlive a test,
        // so each test starts them from known values.
        LoadingUI::cur = 1;
        LoadingUI::quitReason.clear();
        LoadingUI::retryAction = [this] { ++retries; };
        LoadingUI::quitAction = [this] { ++quits; };
        shell::PackageJob::useMobileData = false;
        LoadingUI::RegisterClass();
    }

    // The retry and quit actions capture this fixture and must be cleared before it dies. The
    // dialog is destroyed while the managers are still there.
    void TearDown() override {
        LoadingUI::retryAction = nullptr;
        LoadingUI::quitAction = nullptr;
        LoadingUI::quitReason.clear();
        shell::PackageJob::useMobileData = false;
        ConfirmDialog::Destroy();
        env.RemoveManagers();
    }

    // The loading screen as the template builds it: the progress group holding the bar with its
    // "Label" child, and the logo. The widgets are wired before the component wakes.
    LoadingUI* MakeScreen() {
        engine::SceneObject* view =
            engine::SceneObject::Create(LoadingUI::kViewName, engine::TransformKind::Rect);
        // The view is inactive while it is being built. Activated earlier, the component would
        // wake with empty widget handles and could neither find the status label nor set the logo.
        view->SetActive(false);
        view->GetTransform().SetParent(&root->GetTransform(), false);
        group = engine::SceneObject::Create("Progress");
        group->GetTransform().SetParent(&view->GetTransform(), false);
        engine::SceneObject* barObject = engine::SceneObject::Create("ProgressBar");
        barObject->GetTransform().SetParent(&group->GetTransform(), false);
        bar = barObject->AddComponent<toolkit::UIProgressBar>();
        engine::SceneObject* labelObject = engine::SceneObject::Create("Label");
        labelObject->GetTransform().SetParent(&barObject->GetTransform(), false);
        label = labelObject->AddComponent<toolkit::UILabel>();
        engine::SceneObject* logoObject = engine::SceneObject::Create("Logo");
        logoObject->GetTransform().SetParent(&view->GetTransform(), false);
        logo = logoObject->AddComponent<toolkit::UISprite>();
        // The logo starts transparent and the group hidden, so a test that finds them visible
        // knows that the screen itself showed them.
        logo->SetAlpha(0);
        group->SetActive(false);
        auto* ui = view->AddComponent<LoadingUI>();
        ui->loadingProgress = engine::Handle<toolkit::UIProgressBar>(bar);
        ui->logo = engine::Handle<toolkit::UISprite>(logo);
        view->SetActive(true);
        return ui;
    }

    // Goes through the event manager instead of calling the screen, so the handler's registration
    // is tested too. Dispatch runs the handlers before it returns; tests check the widgets
    // straight after.
    void Send(Message e, std::vector<ScriptValue> param = {}) {
        events->DispatchEvent(shell::VersionManager::UPDATE_MESSAGE_EVENT,
                              ScriptValue::Of(MessageStruct{e, std::move(param)}));
    }
    // Dereferences the instance without a check, so it needs a living dialog. DialogShowing tests
    // the handle first and may be called at any time.
    ConfirmDialog& Dialog() { return *ConfirmDialog::instance.Get(); }
    bool DialogShowing() { return ConfirmDialog::instance && Dialog().visible(); }

    // The language scripts the loading screen runs, in the package.
    void WriteLanguageScript(const std::string& code) {
        env.WriteScript("model/language/strconstants.lua", code);
        // The global gives a test a way to see that config.lua was run as well.
        env.WriteScript("config.lua", "ConfigLoaded = true");
    }

    // The pointers below are borrowed. The managers are usable only between AddManagers in SetUp
    // and RemoveManagers in TearDown.
    testsupport::ShellWorld env;
    shell::LuaManager* lua = nullptr;
    shell::ResourceManager* resources = nullptr;
    shell::GameManager* game = nullptr;
    shell::EventManager* events = nullptr;
    shell::HttpManager* http = nullptr;
    engine::SceneObject* init = nullptr;
    engine::SceneObject* root = nullptr;
    engine::SceneObject* group = nullptr;
    toolkit::UIProgressBar* bar = nullptr;
    toolkit::UILabel* label = nullptr;
    toolkit::UISprite* logo = nullptr;
    int retries = 0;
    int quits = 0;
};

// ---- status lines and bar ----

TEST_F(LoadingUITest, ProgressMessagesSetTheBarAndTheStatusLine) {
    LoadingUI* ui = MakeScreen();
    // MakeScreen wires the bar and the logo but not loadingTip, so the screen must have found the
    // label by its name under the bar.
    ASSERT_EQ(ui->loadingTip.Get(), label) << "the status line is the bar's child \"Label\"";
    EXPECT_TRUE(group->ActiveSelf()) << "InitView shows the progress group";

    struct Case {
        Message e;
        std::vector<ScriptValue> param;
        std::string status;
        float bar;  // < 0: unchanged
    };
    // Sizes are shown in units of 1,000,000 bytes: 1536000 gives 1.54, where units of 1048576
    // would give 1.46. A total of zero must give an empty bar, not the result of a division by
    // zero. Unzip carries a fraction from 0 to 1, shown as a percentage.
    const std::vector<Case> cases = {
        {Message::CheckVersion, {}, "Checking update", -1},
        // Three eighths of a package of 4.096 million bytes.
        {Message::Download,
         {std::int64_t{1536000}, std::int64_t{4096000}},
         "Downloading resources:1.54m/4.10m",
         0.375f},
        {Message::Download,
         {std::int64_t{0}, std::int64_t{0}},
         "Downloading resources:0.00m/0.00m",
         0.0f},
        {Message::DownloadSucc, {std::string("1to2.zip")}, "Downloaded", -1},
        // "NoWifiFee" has no built-in text, so nothing follows the percent sign.
        {Message::Unzip, {0.5}, "Preparing resources50.00%", 0.5f},
        {Message::Unzip, {1.0}, "Preparing resources100.00%", 1.0f},
        {Message::Finish, {}, "Update completed", -1},
    };
    // The cases share one screen and their order counts. A negative bar value means the bar keeps
    // what the case before left, so Finish still expects the 1.0 of the last Unzip.
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.e));
        const float before = bar->value();
        Send(c.e, c.param);
        EXPECT_EQ(label->text, c.status);
        EXPECT_EQ(ui->status(), c.status);
        EXPECT_FLOAT_EQ(bar->value(), c.bar < 0 ? before : c.bar);
        EXPECT_FALSE(DialogShowing());
    }
    // None and unknown values change nothing.
    Send(Message::None);
    // 99 lies outside the message table; the handler must leave the last status line standing and
    // not clear it.
    Send(static_cast<Message>(99));
    EXPECT_EQ(label->text, "Update completed");
    EXPECT_FALSE(DialogShowing());
}

TEST_F(LoadingUITest, StatusLinesFollowTheLanguage) {
    // Stored before MakeScreen, because the screen takes its language from the settings when it
    // wakes. The logo sprite's prefix is the language's short name in lower case.
    env.app->Settings().SetInt(LoadingUI::kLanguageKey, 5);
    MakeScreen();
    Send(Message::Download, {std::int64_t{1536000}, std::int64_t{4096000}});
    EXPECT_EQ(label->text, "下载资源中:1.54m/4.10m");
    EXPECT_EQ(logo->spriteName, "zh_cover_cover_logo");
    EXPECT_FLOAT_EQ(logo->alpha(), 1.0f);
}

// The screen's proportions are compared with the design's. 1920x1080 is 1.7778 and not wider,
// while 1281x720 is 1.7792 and already is, so the limit lies between them. A height of 0 has no
// ratio and must give false.
TEST(LoadingUIFitTest, AScreenWiderThanTheDesignIsFittedByHeight) {
    struct Case {
        int w, h;
        bool byHeight;
    };
    for (const Case& c : {Case{1920, 1080, false}, Case{2400, 1080, true}, Case{1024, 768, false},
                          Case{1281, 720, true}, Case{800, 0, false}})
        EXPECT_EQ(
            LoadingUI::FitsByHeight(c.w, c.h, LoadingUI::kDesignWidth, LoadingUI::kDesignHeight),
            c.byHeight)
            << c.w << "x" << c.h;
}

// ---- dialogs ----

TEST_F(LoadingUITest, FailureDialogsRetryOnConfirmAndQuitOnCancel) {
    MakeScreen();
    struct Case {
        Message e;
        std::vector<ScriptValue> param;
        std::string text;
    };
    // Only the version check's parameter becomes part of the text. The other three carry a package
    // name, which the dialog leaves out in favour of the code.
    const std::vector<Case> cases = {
        {Message::CheckVersionFailed,
         {std::string(" gateway down")},
         std::string(kEnglishFail) + " gateway down"},
        {Message::DownloadFailed,
         {std::string("1to2.zip")},
         std::string(kEnglishDownloadFail) + "[300]"},
        {Message::ZipError, {std::string("1to2.zip")}, std::string(kEnglishDownloadFail) + "[301]"},
        {Message::UnzipFailed,
         {std::string("1to2.zip")},
         std::string(kEnglishDownloadFail) + "[302]"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        retries = quits = 0;
        Send(c.e, c.param);
        ASSERT_TRUE(DialogShowing());
        EXPECT_EQ(Dialog().message(), c.text);
        EXPECT_EQ(Dialog().title(), "Warning");
        EXPECT_EQ(Dialog().okCaption(), "OK");
        EXPECT_EQ(Dialog().cancelCaption(), "Cancel");
        EXPECT_FALSE(Dialog().IsOneButton());
        ASSERT_TRUE(Dialog().PressOK());
        EXPECT_EQ(retries, 1);
        EXPECT_EQ(quits, 0);
        EXPECT_FALSE(DialogShowing());

        // Confirming closed the dialog, so the message is sent again to try Cancel. The counters
        // are not reset in between: retries must stay at the 1 from the first half.
        Send(c.e, c.param);
        ASSERT_TRUE(Dialog().PressCancel());
        EXPECT_EQ(retries, 1);
        EXPECT_EQ(quits, 1);
        EXPECT_EQ(LoadingUI::quitReason, c.text)
            << "the cancelled dialog's text is the quit reason";
    }
}

TEST_F(LoadingUITest, ConfirmOnTheMobileDataDialogAllowsTheCarrierNetwork) {
    MakeScreen();
    // 200 shifted left by 20 is 209715200 bytes. The size does not appear in the dialog's text,
    // and the message is also accepted without it further down.
    Send(Message::DownloadUseMobileData, {std::int64_t{200} << 20});
    ASSERT_TRUE(DialogShowing());
    EXPECT_EQ(Dialog().message(),
              "Currently WIFI is not available, continue to download may incur fee from carrier.");
    // Opening the dialog must not allow anything yet; the flag changes only on confirm. Confirming
    // runs neither the retry nor the quit action, so the flag is the only way the answer reaches
    // the package job.
    EXPECT_FALSE(shell::PackageJob::useMobileData.load());
    ASSERT_TRUE(Dialog().PressOK());
    EXPECT_TRUE(shell::PackageJob::useMobileData.load());
    EXPECT_EQ(quits, 0);
    EXPECT_EQ(retries, 0);

    // The flag is static and the first half has set it, so it has to be cleared before Cancel can
    // be shown to leave it alone.
    shell::PackageJob::useMobileData = false;
    Send(Message::DownloadUseMobileData);
    ASSERT_TRUE(Dialog().PressCancel());
    EXPECT_FALSE(shell::PackageJob::useMobileData.load());
    EXPECT_EQ(quits, 1);
}

// The dialog is taken down without running either of its actions, since nobody has answered it.
TEST_F(LoadingUITest, DownloadUseWifiClosesTheOpenDialog) {
    MakeScreen();
    Send(Message::DownloadUseMobileData);
    ASSERT_TRUE(DialogShowing());
    Send(Message::DownloadUseWifi);
    EXPECT_FALSE(DialogShowing());
    EXPECT_FALSE(shell::PackageJob::useMobileData.load()) << "closing is no consent";
    EXPECT_EQ(quits, 0);
}

// There is one dialog instance and no queue. Each message overwrites the text and the actions of
// the one before, so a single OK closes it and runs one action.
TEST_F(LoadingUITest, ALaterFailureReplacesTheOpenDialogsTextAndActions) {
    MakeScreen();
    Send(Message::DownloadUseMobileData);
    Send(Message::DownloadFailed, {std::string("a.zip")});
    Send(Message::ZipError, {std::string("a.zip")});
    ASSERT_TRUE(DialogShowing());
    EXPECT_EQ(Dialog().message(), std::string(kEnglishDownloadFail) + "[301]");
    ASSERT_TRUE(Dialog().PressOK());
    EXPECT_EQ(retries, 1) << "only the last dialog's action runs";
    EXPECT_FALSE(shell::PackageJob::useMobileData.load())
        << "the replaced mobile-data action is gone";
}

TEST_F(LoadingUITest, UpdateClientOpensTheStoreLinkOnConfirm) {
    device::Device phone(*env.app, device::DeviceOptions{false});
    MakeScreen();
    LogCapture log;
    Send(Message::UpdateClient, {std::string("https://store.example/brakmor")});
    ASSERT_TRUE(DialogShowing());
    EXPECT_EQ(Dialog().message(),
              "Your client is out of date, please upgrade to the latest version.");
    ASSERT_TRUE(Dialog().PressOK());
    auto calls = phone.GetJournal().Find(device::AndroidHostClasses::kUrlHelper, "openURL");
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].args, base::Json::array({"https://store.example/brakmor"}));
    EXPECT_TRUE(log.Has("https://store.example/brakmor")) << "the link is logged as an error line";
    // Confirm only opens the store; it does not end the program.
    EXPECT_EQ(quits, 0);
}

TEST_F(LoadingUITest, WithoutADialogInTheSceneMessagesShowNothingAndDoNotFail) {
    MakeScreen();
    ConfirmDialog::Destroy();
    // Lets the destruction finish, so the message meets an empty dialog handle.
    env.Frames();
    EXPECT_NO_THROW(Send(Message::ZipError, {std::string("a.zip")}));
    EXPECT_EQ(quits + retries, 0);
}

// ---- gateway failures ----

class LoadingUIRequestTest : public LoadingUITest {
  protected:
    // A script procedure under the given name becomes the current one.
    void EnterProcedure(const std::string& name) {
        // The script class has just what a procedure needs here: a new function returning an
        // object whose __cname is the given name. The state change takes effect over the following
        // frames, and the final check keeps a test from going on in the wrong procedure.
        bridge::LuaState& vm = env.StartVm();
        vm.DoString(name + " = { new = function() return { __cname = '" + name + "' } end }");
        game->ChangeState(name);
        env.Frames(3);
        ASSERT_EQ(game->CurrentStateName(), std::optional<std::string>(name));
    }
    // The loader has not been sent, so IsLoading starts out false and turning true proves a
    // resend. Port 1 on the local machine keeps the request from reaching a real gateway. The
    // manager must be set before the loader can be sent.
    std::shared_ptr<shell::PhpLoader> FailedLoader() {
        auto vo = std::make_shared<shell::HttpReqeustVO>();
        vo->url = "http://127.0.0.1:1/gateway/json.php";
        vo->data = "{}";
        auto loader = std::make_shared<shell::PhpLoader>(vo);
        loader->SetManager(http);
        return loader;
    }
};

TEST_F(LoadingUIRequestTest, AFailedRequestDuringTheUpdateAsksAndSendsItAgain) {
    // The current procedure decides what a failed request does: under ProcUpdate the screen asks
    // the player, under another one it stops listening.
    EnterProcedure("ProcUpdate");
    MakeScreen();
    auto loader = FailedLoader();
    // The error event carries {loader, request, response, code}; the time-out one the loader.
    events->DispatchEvent(LoadingUI::kErrorEvent,
                          ScriptValue(ScriptValue::List{ScriptValue::Of(loader), {}, {}, 999}));
    ASSERT_TRUE(DialogShowing());
    EXPECT_EQ(Dialog().message(), kEnglishFail);
    EXPECT_FALSE(loader->IsLoading());
    ASSERT_TRUE(Dialog().PressOK());
    EXPECT_TRUE(loader->IsLoading()) << "confirm sends the failed request again";

    // A second loader keeps the two halves apart, since the first is loading again by now. Cancel
    // must leave this one unsent and run the quit action.
    auto other = FailedLoader();
    events->DispatchEvent(LoadingUI::kTimeoutEvent, ScriptValue::Of(other));
    ASSERT_TRUE(DialogShowing());
    ASSERT_TRUE(Dialog().PressCancel());
    EXPECT_FALSE(other->IsLoading());
    EXPECT_EQ(quits, 1);
}

TEST_F(LoadingUIRequestTest, FinishStopsListeningToRequestFailures) {
    EnterProcedure("ProcUpdate");
    LoadingUI* ui = MakeScreen();
    // Counted before Finish, so the test can demand exactly one handler less for each event,
    // whoever else may be listening.
    const std::size_t errorHandlers = events->HandlerCount(LoadingUI::kErrorEvent);
    const std::size_t timeoutHandlers = events->HandlerCount(LoadingUI::kTimeoutEvent);
    Send(Message::Finish);
    EXPECT_FALSE(ui->listeningRequestFailures());
    EXPECT_EQ(events->HandlerCount(LoadingUI::kErrorEvent), errorHandlers - 1);
    EXPECT_EQ(events->HandlerCount(LoadingUI::kTimeoutEvent), timeoutHandlers - 1);
    // The procedure is still ProcUpdate, so a dialog would appear if the handler were still
    // registered.
    events->DispatchEvent(LoadingUI::kTimeoutEvent, ScriptValue::Of(FailedLoader()));
    EXPECT_FALSE(DialogShowing());
    // The update messages are still followed.
    Send(Message::CheckVersion);
    EXPECT_EQ(label->text, "Checking update");
}

TEST_F(LoadingUIRequestTest, AFailureOutsideTheUpdateStopsListeningWithoutADialog) {
    EnterProcedure("ProcInit");
    LoadingUI* ui = MakeScreen();
    // One time-out is enough to drop both handlers, which is why the count of the error event is
    // checked although no error was sent.
    events->DispatchEvent(LoadingUI::kTimeoutEvent, ScriptValue::Of(FailedLoader()));
    EXPECT_FALSE(DialogShowing());
    EXPECT_FALSE(ui->listeningRequestFailures());
    EXPECT_EQ(events->HandlerCount(LoadingUI::kErrorEvent), 0u);
}

TEST_F(LoadingUITest, DestroyingTheScreenUnregistersAllFourHandlers) {
    MakeScreen();
    EXPECT_EQ(events->HandlerCount(LoadingUI::kLuaStartEvent), 1u);
    EXPECT_EQ(events->HandlerCount(shell::VersionManager::UPDATE_MESSAGE_EVENT), 1u);
    LoadingUI::HideLoadingGUI();
    // Hiding only requests the destruction; the view leaves the tree and the handlers are gone
    // once frames have run.
    env.Frames();
    EXPECT_EQ(root->GetTransform().Find(LoadingUI::kViewName), nullptr);
    EXPECT_EQ(LoadingUI::Current(), nullptr);
    for (const char* e : {LoadingUI::kLuaStartEvent, shell::VersionManager::UPDATE_MESSAGE_EVENT,
                          LoadingUI::kTimeoutEvent, LoadingUI::kErrorEvent})
        EXPECT_EQ(events->HandlerCount(e), 0u) << e;
}

// ---- language ----

class LoadingUILanguageTest : public LoadingUITest {
  protected:
    // The device language has to be given to the constructor, because env is already built when
    // SetUp runs.
    LoadingUILanguageTest()
        : LoadingUITest(
              testsupport::ShellWorld::Options().Device(R"({"systemLanguage": "German"})")) {}
};

TEST_F(LoadingUILanguageTest, TheFirstLaunchStoresTheDeviceLanguageAndLaterOnesKeepIt) {
    // The device language is used only while nothing is stored, so a key left in the settings
    // would make the rest of the test meaningless.
    ASSERT_FALSE(env.app->Settings().HasKey(LoadingUI::kLanguageKey));
    MakeScreen();
    EXPECT_EQ(LoadingUI::cur, 3);
    EXPECT_EQ(env.app->Settings().GetInt(LoadingUI::kLanguageKey), 3);
    // SetUp left the language at 1. Comparing with the built-in table shows that the screen
    // switched that table to the new language along with cur.
    EXPECT_EQ(LoadingUI::GetLanStr("Btn_Cancel"), shell::StrConstants::GetStrSharp("Btn_Cancel"));
    EXPECT_EQ(logo->spriteName, "de_cover_cover_logo");

    // A stored choice wins over the device language.
    LoadingUI::HideLoadingGUI();
    // The old screen must be gone before MakeScreen builds another one under the same name.
    env.Frames();
    env.app->Settings().SetInt(LoadingUI::kLanguageKey, 10);
    MakeScreen();
    EXPECT_EQ(LoadingUI::cur, 10);
    EXPECT_EQ(env.app->Settings().GetInt(LoadingUI::kLanguageKey), 10);
    EXPECT_EQ(logo->spriteName, "jpn_cover_cover_logo");
}

class LoadingUIScriptTest : public LoadingUITest {};

TEST_F(LoadingUIScriptTest, TextsComeFromTheLanguageScriptsWhenTheyRun) {
    // Each function puts its arguments into its result, so the checks can see which key and
    // language reached the script.
    WriteLanguageScript(R"(
        StrConstants = {}
        function StrConstants.GetStrSharp(key, lan) return "s" .. lan .. ":" .. key end
        function StrConstants.GetLocalDefaultLan() return 7 end
        function StrConstants.GetLanShortName(lan) return "Lan" .. lan end
    )");
    // The scripts must run before the screen is made, since with nothing stored the screen takes
    // its language from GetLocalDefaultLan, here 7.
    LoadingUI::StartLoadingLua();
    EXPECT_TRUE(LoadingUI::LanguageScriptsReady());
    EXPECT_TRUE(lua->lua()->Get<bool>("ConfigLoaded")) << "config.lua runs too";
    MakeScreen();
    EXPECT_EQ(LoadingUI::cur, 7);
    EXPECT_EQ(LoadingUI::GetLanStr("Btn_Ok"), "s7:Btn_Ok");
    EXPECT_EQ(logo->spriteName, "lan7_cover_cover_logo");
    Send(Message::Unzip, {0.25});
    // Unlike the built-in table, this script has an answer for NoWifiFee, so its text follows the
    // percentage.
    EXPECT_EQ(label->text, "s7:Decompressing_Files25.00%s7:NoWifiFee");
}

TEST_F(LoadingUIScriptTest, ALookupThatFailsInTheScriptsGivesTheEmptyText) {
    // Two ways to fail: Btn_Ok raises an error, and other keys return nil.
    WriteLanguageScript(R"(
        StrConstants = {}
        function StrConstants.GetStrSharp(key, lan)
            if key == "Btn_Ok" then error("broken table") end
            return nil
        end
    )");
    LoadingUI::StartLoadingLua();
    ASSERT_TRUE(LoadingUI::LanguageScriptsReady());
    LogCapture log;
    // Once the scripts count as ready, the built-in tables are no longer asked. The failed key
    // therefore gives an empty text and a logged error, not the built-in "OK".
    EXPECT_EQ(LoadingUI::GetLanStr("Btn_Ok"), "");
    EXPECT_TRUE(log.Has("broken table"));
    EXPECT_EQ(LoadingUI::GetLanStr("CheckVersion"), "") << "nil is the empty text";
}

TEST_F(LoadingUIScriptTest, MissingOrFailingLanguageScriptsFallBackToTheBuiltInTables) {
    struct Case {
        const char* name;
        std::string script;  // empty: no file
        const char* logged;
    };
    // The script is absent, raises while running, does not compile, or runs without defining the
    // lookup. Each case must leave its own trace in the log.
    const std::vector<Case> cases = {
        {"missing", "", "StrConstants.lua"},
        {"raises", "error('language table corrupt')", "language table corrupt"},
        {"syntax", "StrConstants = {", "StrConstants.lua"},
        {"defines nothing", "local x = 1", "defines no StrConstants.GetStrSharp"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Takes away the script of the case before. In the first case there is none, and remove
        // then just returns false.
        std::filesystem::remove(env.PackageDir() /
                                "assets/data/lua64/model/language/strconstants.lua");
        if (!c.script.empty()) WriteLanguageScript(c.script);
        // Made anew for each case, so a line logged by an earlier one cannot satisfy the check.
        LogCapture log;
        EXPECT_NO_THROW(LoadingUI::StartLoadingLua());
        EXPECT_FALSE(LoadingUI::LanguageScriptsReady());
        EXPECT_TRUE(log.Has(c.logged));
        ASSERT_NE(lua->lua(), nullptr) << "the VM still runs for what comes next";

        // Language 5 and then 1 are tried to show that the fall-back follows the chosen language
        // and is not one fixed text.
        shell::StrConstants::CreateInstance(5);
        LoadingUI::cur = 5;
        EXPECT_EQ(LoadingUI::GetLanStr("Btn_Ok"), "确定");
        shell::StrConstants::CreateInstance(1);
        LoadingUI::cur = 1;
        EXPECT_EQ(LoadingUI::GetLanStr("Btn_Ok"), "OK");
        // The short name depends on the argument alone: the current language is 1 here, and 10
        // still gives its own name.
        EXPECT_EQ(LoadingUI::GetLanShortName(10), "Jpn");
    }
    // The update's dialogs still get their texts.
    MakeScreen();
    Send(Message::ZipError, {std::string("a.zip")});
    ASSERT_TRUE(DialogShowing());
    EXPECT_EQ(Dialog().message(), std::string(kEnglishDownloadFail) + "[301]");
    EXPECT_EQ(Dialog().okCaption(), "OK");
}

TEST_F(LoadingUIScriptTest, LuaStartHandsTheScreenToTheScriptView) {
    WriteLanguageScript("StrConstants = {} function StrConstants.GetStrSharp(k) return k end");
    // The view's Awake stores the name of the object it is given in a global, which is how the
    // test sees that the script received this very screen.
    env.WriteScript("view/loading/loadingview.lua", R"(
        LoadingView = {}
        function LoadingView.new()
            local o = {}
            function o.Awake(self, go) HandedOver = go.name end
            return o
        end
        return LoadingView
    )");
    LoadingUI::StartLoadingLua();
    LoadingUI* ui = MakeScreen();
    events->DispatchEvent(LoadingUI::kLuaStartEvent);
    EXPECT_FALSE(group->ActiveSelf()) << "the progress group is hidden";
    // The script behaviour is added to the screen's own object, so LoadingUI and the script view
    // live side by side on it.
    EXPECT_NE(ui->Owner().GetComponent<shell::LuaBehaviour>(), nullptr);
    EXPECT_EQ(lua->lua()->Get<std::string>("HandedOver"), LoadingUI::kViewName);
}

TEST_F(LoadingUIScriptTest, TheScriptsSeeTheLookupsAndTheMessageHandler) {
    bridge::LuaState& vm = env.StartVm();
    // The LoadingUI table exists in the scripts only after this registration, so it comes before
    // the first DoString that uses it.
    shell::RegisterLoadingUILua(vm);
    LoadingUI* ui = MakeScreen();
    EXPECT_EQ(vm.DoString<std::string>("return LoadingUI.GetLanStr('Btn_Cancel')"), "Cancel");
    EXPECT_EQ(vm.DoString<std::string>("return LoadingUI.GetLanShortName(10)"), "Jpn");
    // The assignment goes through to the C++ static and does not just add a field to the script
    // table.
    vm.DoString("LoadingUI.cur = 5");
    EXPECT_EQ(LoadingUI::cur, 5);
    vm.Set("ui", ui);
    // The plain table is converted to a MessageStruct, and 3 is the number of the Download
    // message: 1536000 of 4096000 bytes fills the bar to 0.375, as it does when sent from C++.
    vm.DoString("ui:LoadingState({e = 3, param = {1536000, 4096000}})");
    EXPECT_FLOAT_EQ(bar->value(), 0.375f);
    EXPECT_EQ(vm.DoString<std::string>("return ui.loadingTip.text"), label->text);
}

// ---- putting the screen up ----

class LoadingUIShowTest : public LoadingUITest {
  protected:
    void SetUp() override {
        // Blocking is switched on before the base SetUp, so it covers every load the test makes.
        engine::AssetLoadQueue::SetBlocking(true);
        LoadingUITest::SetUp();
    }
    void TearDown() override {
        // The screen, the dialog and the managers go first, as they may still use loaded assets.
        // Outstanding loads are then completed before the engine's bundles are unloaded, and
        // blocking is switched off last because it is global.
        LoadingUITest::TearDown();
        shell::BundleManager::UnloadAllAssetBundles(true);
        engine::AssetLoadQueue::CompleteAll();
        engine::AssetBundle::UnloadAllAssetBundles(true);
        engine::AssetLoadQueue::SetBlocking(false);
    }
    // Runs ShowLoadingGUI on the game manager to its end.
    void Show() {
        // The routine moves on only when frames run, so this steps it for at most 50 rounds. A
        // routine that never ends then fails the test and does not hang it.
        engine::RoutineHandle h = game->StartRoutine(LoadingUI::ShowLoadingGUI());
        for (int i = 0; i < 50 && !h.IsDone(); ++i) env.Frames();
        ASSERT_TRUE(h.IsDone());
    }
    // Writes two bundles: the screen's template, and "data" with the manifest that lists it. Both
    // must be on disk before Initialize, which is given the manifest bundle's name.
    void WriteLoadingBundle(const std::string& tmpl) {
        // This is TemplateBundlePath with ".bundle" added. If that path changes, the name here has
        // to follow, or the screen will not find its template.
        const std::string name = "res/internal/prefabs/ui/loading.prefab.bundle";
        engine::BundleWriter writer(name);
        writer.Add("loading", "template", std::string_view(tmpl));
        ASSERT_TRUE(writer.Write(env.PackageDir() / "assets/data" / name));
        base::Json manifest = {
            {"format", 1},
            {"bundles", base::Json::array({{{"name", name},
                                            {"hash", "00000000000000000000000000000000"},
                                            {"dependencies", base::Json::array()}}})}};
        engine::BundleWriter data("data");
        data.Add("AssetBundleManifest", "manifest", std::string_view(manifest.dump()));
        ASSERT_TRUE(data.Write(env.PackageDir() / "assets/data/data"));
        resources->Initialize("data");
    }
};

TEST_F(LoadingUIShowTest, TheTemplateIsPutUnderTheUIRootAsLoadingView) {
    EXPECT_EQ(LoadingUI::TemplateBundlePath(), "res/internal/prefabs/ui/loading.prefab");
    // The position and scale are deliberately not the defaults, so the later checks for zero and
    // one prove that the screen resets them. The $ref paths start at the template's root name, and
    // the group starts inactive so that showing it can be seen.
    WriteLoadingBundle(
        R"({"name": "Loading", "transform": {"position": [5, 6, 7], "scale": [2, 2, 2]},
        "components": [{"type": "LoadingUI", "fields": {"loadingProgress": {"$ref": "Loading/Group/Bar"},
                                                       "logo": {"$ref": "Loading/Logo"}}}],
        "children": [
          {"name": "Logo", "components": [{"type": "UISprite", "fields": {"alpha": 0}}]},
          {"name": "Group", "active": false, "children": [
            {"name": "Bar", "components": [{"type": "UIProgressBar"}],
             "children": [{"name": "Label", "components": [{"type": "UILabel"}]}]}]}]})");
    // A screen left from before is replaced.
    engine::SceneObject* stale = engine::SceneObject::Create(LoadingUI::kViewName);
    stale->GetTransform().SetParent(&root->GetTransform(), false);
    // The handle turns false when its object is destroyed, so the test can check this without
    // touching the dead pointer.
    engine::Handle<engine::SceneObject> staleHandle(stale);
    Show();
    ASSERT_EQ(root->GetTransform().ChildCount(), 2u) << "the dialog and one loading screen";
    engine::Transform* view = root->GetTransform().Find(LoadingUI::kViewName);
    ASSERT_NE(view, nullptr);
    EXPECT_FALSE(staleHandle) << "the old screen is destroyed";
    EXPECT_EQ(view->LocalPosition(), (engine::Vector3{0, 0, 0}));
    EXPECT_EQ(view->LocalScale(), (engine::Vector3{1, 1, 1}));
    auto* ui = view->Owner().GetComponent<LoadingUI>();
    ASSERT_NE(ui, nullptr);
    ASSERT_TRUE(ui->loadingTip);
    EXPECT_EQ(ui->logo->spriteName, "en_cover_cover_logo");
    EXPECT_TRUE(ui->loadingProgress->Owner().Parent()->ActiveSelf());
    Send(Message::CheckVersion);
    EXPECT_EQ(ui->loadingTip->text, "Checking update");
    // The UI root fits the design size to the screen the way the screen chose.
    auto* fit = root->GetComponent<toolkit::UIRoot>();
    ASSERT_NE(fit, nullptr);
    EXPECT_EQ(fit->manualHeight, LoadingUI::kDesignHeight);
    EXPECT_EQ(fit->fitHeight, ui->fitByHeight());
    // Exactly one of the two directions is fitted, never both or neither.
    EXPECT_NE(fit->fitWidth, fit->fitHeight);
}

TEST_F(LoadingUIShowTest, WithoutTheTemplateTheUpdateStillGetsItsDialogs) {
    LogCapture log;
    // No bundle was written, so the template load fails. The routine must still end, leaving a
    // bare LoadingView whose component has no widgets but handles messages.
    Show();
    EXPECT_TRUE(log.Has("cannot be loaded"));
    engine::Transform* view = root->GetTransform().Find(LoadingUI::kViewName);
    ASSERT_NE(view, nullptr);
    ASSERT_NE(view->Owner().GetComponent<LoadingUI>(), nullptr);
    Send(Message::Download, {std::int64_t{1}, std::int64_t{2}});  // no widgets: nothing to fail
    // The dialog hangs under the UI root and not in the template, so failures can still be shown
    // and answered.
    Send(Message::CheckVersionFailed, {std::string("!")});
    ASSERT_TRUE(DialogShowing());
    EXPECT_EQ(Dialog().message(), std::string(kEnglishFail) + "!");
}

// Works without the LoadingUITest fixture, whose SetUp already installs a dialog, so that Install
// can be seen first without a root, then with one, then a second time.
TEST(DefaultConfirmDialogTest, InstallsOnceUnderTheUIRootAndNeedsOne) {
    testsupport::ShellWorld env;
    EXPECT_EQ(shell::DefaultConfirmDialog::Install(), nullptr) << "no UI root yet";
    engine::SceneObject* init = engine::SceneObject::Create("init");
    engine::SceneObject* root =
        engine::SceneObject::Create("RootUIContainer", engine::TransformKind::Rect);
    root->GetTransform().SetParent(&init->GetTransform(), false);
    engine::SceneObject* dialog = shell::DefaultConfirmDialog::Install();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->Parent(), root);
    ASSERT_TRUE(ConfirmDialog::instance);
    EXPECT_FALSE(ConfirmDialog::instance->visible());
    EXPECT_EQ(shell::DefaultConfirmDialog::Install(), nullptr) << "a second call adds nothing";
    // The instance is static, and a dialog left behind would make the next Install return null.
    ConfirmDialog::Destroy();
}

}  // namespace
