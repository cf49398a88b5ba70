#include "update/proc_update.h"

#include <exception>
#include <fstream>

#include "core/app_facade.h"
#include "core/game_manager.h"
#include "core/thread_manager.h"
#include "device/device.h"
#include "engine/app.h"
#include "engine/log.h"
#include "resources/load_manager.h"
#include "resources/resource_manager.h"
#include "update/loading_ui.h"
#include "update/version_manager.h"

namespace shell {

using engine::Log;

namespace {

// Runs the action on the main thread: at once when already there, else in the next frame step.
void OnMainThread(std::function<void()> action) {
    ThreadManager* threads = AppFacade::Instance().threadManager();
    if (threads) {
        threads->ExecuteOnMainThread(std::move(action));
    } else if (device::Device* d = device::Device::Current()) {
        d->RunOnMainThread(std::move(action));
    }
}

// A dialog text in the player's language; the key itself when no table has it, so a dialog
// never comes up blank (the permission texts live only in the script tables).
std::string Text(const char* key) {
    std::string text = LoadingUI::GetLanStr(key);
    return text.empty() ? std::string(key) : text;
}

void StartUpdateVersionOnGame() {
    if (VersionManager* version = AppFacade::Instance().versionManager())
        version->RestartUpdateVersion();
}

}  // namespace

void ProcUpdate::onBegin(const ProcParams&) {
    AppFacade& facade = AppFacade::Instance();
    if (VersionManager* version = facade.versionManager()) version->ClearOldData();
    if (GameManager* game = facade.gameManager()) game->StartRoutine(UpdateRoutine());
}

bool ProcUpdate::ProbeStorage() {
    const std::string path = LoadManager::Application_persistentDataPath() + kProbeFile;
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (!out) return false;
    out << "test";
    out.flush();
    return static_cast<bool>(out);
}

engine::Routine ProcUpdate::UpdateRoutine() {
    AppFacade& facade = AppFacade::Instance();
    if (ResourceManager* resources = facade.resourceManager()) {
        resources->Clear();
        resources->Initialize("data");
    }
    co_await engine::NextFrame{};

    try {
        co_await LoadingUI::ShowLoadingGUI();
    } catch (const std::exception& e) {
        // The check runs without a screen rather than not at all; its dialogs still appear.
        Log::Error(std::string("ShowLoadingGUI failed: ") + e.what());
    }

    if (device::Device* d = device::Device::Current()) {
        d->Dialogs().SetButtonLabels(LoadingUI::GetLanStr("Btn_Ok"),
                                     LoadingUI::GetLanStr("Btn_Cancel"),
                                     LoadingUI::GetLanStr("Btn_Ok"));
    }

    VersionManager* version = facade.versionManager();
    if (ProbeStorage()) {
        if (version) co_await version->StartUpdateVersion();
        co_return;
    }
    device::Device* d = device::Device::Current();
    // Without a device there is no runtime permission to ask for: try the update as it is.
    if (!d || d->Permissions().IsGranted(kStoragePermission)) {
        if (version) co_await version->StartUpdateVersion();
        co_return;
    }
    d->Dialogs().ShowSubmit(
        Text("BtnLabel_Title"), Text("PermissionExplain"),
        [](device::DialogAnswer) { OnMainThread(&ProcUpdate::RequestStoragePermission); });
}

void ProcUpdate::RequestStoragePermission() {
    device::Device* d = device::Device::Current();
    if (!d) return;
    d->Permissions().Request(kStoragePermission, [](const std::string&, bool granted) {
        OnMainThread([granted] { OnPermissionAnswer(granted); });
    });
}

void ProcUpdate::OnPermissionAnswer(bool granted) {
    if (granted) {
        StartUpdateVersionOnGame();
        return;
    }
    device::Device* d = device::Device::Current();
    if (!d) return;
    d->Dialogs().ShowSubmit(Text("BtnLabel_Title"), Text("Permission_Retrigger"),
                            [](device::DialogAnswer) {
                                OnMainThread([] {
                                    if (device::Device* dev = device::Device::Current())
                                        dev->Quit();
                                });
                            });
}

}  // namespace shell
