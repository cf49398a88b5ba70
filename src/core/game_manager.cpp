/*
 * Drives the procedure controller from the engine's callbacks and hands application events to
 * named script functions. Awake makes the controller, and the state changes and steps that follow
 * use it without a check, so Awake must come first. The focus, pause and quit callbacks look up
 * the script VM each time and skip the script call when there is none.
 */
#include "core/game_manager.h"

#include "bridge/lua_state.h"
#include "core/app_facade.h"
#include "core/script_host.h"
#include "engine/app.h"
#include "engine/log.h"
#include "engine/screen.h"
#include "engine/time.h"

namespace shell {
namespace {

bridge::LuaState* ScriptVm() {
    ScriptHost* scripts = AppFacade::Instance().scriptHost();
    return scripts ? scripts->lua() : nullptr;
}

}  // namespace

GameManager::GameManager() = default;
GameManager::~GameManager() = default;

void GameManager::Awake() {
    if (engine::App* app = engine::App::Current())
        app->Screen().SetSleepTimeout(engine::Screen::kNeverSleep);
    mCtrl = std::make_unique<Ctrl>(*this);
}

void GameManager::ChangeState(const std::string& stateName, Ctrl::SceneList loadSceneNames,
                              ProcParams additionalParams) {
    mCtrl->changeProc(stateName, std::move(loadSceneNames), std::move(additionalParams));
}

std::shared_ptr<Proc> GameManager::CurrentState() const {
    // Before Awake there is no controller, so this answers nullptr instead of failing.
    return mCtrl ? mCtrl->CurrProc() : nullptr;
}

std::optional<std::string> GameManager::CurrentStateName() const {
    std::shared_ptr<Proc> current = CurrentState();
    if (!current) return std::nullopt;
    return current->type();
}

void GameManager::Update() {
    // An empty std::function would throw when called, so without an installed meter the tick is
    // skipped.
    if (Meter()) Meter()(static_cast<float>(engine::Time::DeltaTime()));
    mCtrl->Update();
}

void GameManager::FixedUpdate() {
    mCtrl->FixedUpdate();
}

void GameManager::OnApplicationFocus(bool focused) {
    if (bridge::LuaState* lua = ScriptVm()) lua->CallIfExists("CSCall_OnApplicationFocus", focused);
}

void GameManager::OnApplicationPause(bool paused) {
    if (bridge::LuaState* lua = ScriptVm()) lua->CallIfExists("CSCall_OnApplicationPause", paused);
}

void GameManager::OnApplicationQuit() {
    // Set first, so the flag is already raised while the script function runs.
    AppFacade::isShuttingDown = true;
    if (bridge::LuaState* lua = ScriptVm()) lua->CallIfExists("CSCall_OnApplicationQuit");
}

void GameManager::OnDestroy() {
    engine::Log::Info("~GameManager was destroyed");
}

}  // namespace shell
