#include "update/loading_ui_lua.h"

#include "bridge/bridge.h"
#include "core/app_facade.h"
#include "core/game_manager.h"
#include "engine/scene_object.h"
#include "toolkit/ui_label.h"
#include "toolkit/ui_progress_bar.h"
#include "toolkit/ui_sprite.h"
#include "update/loading_ui.h"
#include "update/message_struct_lua.h"

namespace shell {

void RegisterLoadingUILua(bridge::LuaState& lua) {
    bridge::Class<LoadingUI>(lua, "LoadingUI")
        .Base<engine::Behaviour>()
        .StaticProperty(
            "cur", [] { return LoadingUI::cur; }, [](std::int32_t v) { LoadingUI::cur = v; })
        // The routine runs on the game manager, where the update procedure runs it too.
        .Static("ShowLoadingGUI",
                [] {
                    if (GameManager* game = AppFacade::Instance().gameManager())
                        game->StartRoutine(LoadingUI::ShowLoadingGUI());
                })
        .Static("HideLoadingGUI", &LoadingUI::HideLoadingGUI)
        .Static("StartLoadingLua", &LoadingUI::StartLoadingLua)
        .Static("GetLanStr", [](std::string key) { return LoadingUI::GetLanStr(key); })
        .Static("GetLocalDefaultLan", &LoadingUI::GetLocalDefaultLan)
        .Static("GetLanShortName", &LoadingUI::GetLanShortName)
        .Static("SaveLanguage", &LoadingUI::SaveLanguage)
        .Method("InitView", &LoadingUI::InitView)
        .Method("LoadingState", &LoadingUI::LoadingState)
        .Field("tipPanel", &LoadingUI::tipPanel)
        .Field("loadingProgress", &LoadingUI::loadingProgress)
        .Field("logo", &LoadingUI::logo)
        .Field("loadingTip", &LoadingUI::loadingTip);
}

}  // namespace shell
