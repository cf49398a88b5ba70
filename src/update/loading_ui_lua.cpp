/*
 * Exposes the loading screen to Lua in three layers: a member list for the class, a class table
 * entry that carries this list, and a standalone registration that fills a fresh table and binds
 * it.
 */
#include "update/loading_ui_lua.h"

#include "bridge/bridge.h"
#include "core/app_facade.h"
#include "core/class_table_lua.h"
#include "core/game_manager.h"
#include "engine/scene_object.h"
#include "toolkit/ui_label.h"
#include "toolkit/ui_progress_bar.h"
#include "toolkit/ui_sprite.h"
#include "update/loading_ui.h"
#include "update/message_struct_lua.h"

namespace shell {

void BindLoadingUIMembers(bridge::Class<LoadingUI>& c) {
    // A script's write to cur lands in the static that C++ reads too; storing the choice under
    // "default_lan" takes a separate SaveLanguage call.
    c.StaticProperty(
         "cur", [] { return LoadingUI::cur; }, [](std::int32_t v) { LoadingUI::cur = v; })
        // The routine runs on the game manager, where the update procedure runs it too.
        .Static("ShowLoadingGUI",
                [] {
                    // The script gets nothing back to wait on, and without a game manager the call
                    // quietly does nothing.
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
        .Method("LoadingState", &LoadingUI::LoadingState);
}

void AddLoadingUIClass(ClassTable& t) {
    t.Component<LoadingUI>(&BindLoadingUIMembers);
}

void RegisterLoadingUILua(bridge::LuaState& lua) {
    ClassTable t;
    AddLoadingUIClass(t);
    // The table lives only for this call, so its entry has to be added before Bind.
    t.Bind(lua);
}

}  // namespace shell
