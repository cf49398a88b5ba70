/*
 * Closes the network connection, then has the game manager run a routine that starts the scripts a
 * frame later. Missing network or resource managers are skipped, but without a game manager no
 * script starts.
 */
#include "boot/proc_init.h"

#include "boot/script_start.h"
#include "core/app_facade.h"
#include "core/event_manager.h"
#include "core/game_manager.h"
#include "net/network_manager.h"
#include "resources/resource_manager.h"

namespace shell {

void ProcInit::onBegin(const ProcParams&) {
    AppFacade& facade = AppFacade::Instance();
    if (NetworkManager* network = facade.networkManager()) network->Close();
    if (GameManager* game = facade.gameManager()) game->StartRoutine(StartScripts());
}

// Static and without arguments, so the waiting routine holds no pointer to the procedure.
engine::Routine ProcInit::StartScripts() {
    co_await engine::NextFrame{};
    if (ResourceManager* resources = AppFacade::Instance().resourceManager())
        resources->Initialize("data");
    ScriptStart::RunEntry("Main.lua", "Main");
}

void ProcInit::onEnd() {
    if (EventManager* events = AppFacade::Instance().eventManager())
        events->DispatchEvent("ui_lua_start");
}

}  // namespace shell
