#include "update/proc_update.h"

#include "core/app_facade.h"
#include "core/game_manager.h"

namespace shell {

void ProcUpdate::onBegin(const ProcParams&) {
    if (GameManager* game = AppFacade::Instance().gameManager()) game->ChangeState("ProcInit");
}

}  // namespace shell
