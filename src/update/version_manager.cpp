#include "update/version_manager.h"

#include "core/app_facade.h"
#include "core/game_manager.h"

namespace shell {

engine::Routine VersionManager::StartUpdateVersion() {
    if (!co_await RequestCurClientVersion()) co_return;
    if (!co_await UpdateVersion()) co_return;
    if (GameManager* game = AppFacade::Instance().gameManager()) game->ChangeState("ProcInit");
}

engine::RoutineOf<bool> VersionManager::RequestCurClientVersion() {
    co_return true;
}

engine::RoutineOf<bool> VersionManager::UpdateVersion() {
    co_return true;
}

std::string VersionManager::GetVersionTextPath() {
    return std::string("res") + "/" + VERSION_FILE;
}

std::string VersionManager::GetPatchFile(int localVersion, int newVersion) const {
    return std::to_string(localVersion) + "to" + std::to_string(newVersion) + ".zip";
}

std::string VersionManager::GetFullFile(int newVersion) const {
    return "full" + std::to_string(newVersion) + ".zip";
}

}  // namespace shell
