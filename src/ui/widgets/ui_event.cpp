#include "ui/widgets/ui_event.h"

#include "bridge/lua_state.h"
#include "core/app_facade.h"
#include "scripting/lua_manager.h"

namespace shell {

void UIEvent::OnUIEvent() {
    LuaManager* manager = AppFacade::Instance().luaManager();
    bridge::LuaState* lua = manager ? manager->lua() : nullptr;
    if (!lua) return;
    lua->Call<void>("CSCall_LuaEventHandler", eventName, eventTag);
}

bool UIEvent::ReceiveMessage(std::string_view method, const std::string& text) {
    if (method == "OnClick") {
        // Like a button, a disabled or hidden forwarder takes no clicks.
        if (IsActiveAndEnabled()) OnUIEvent();
        return true;
    }
    return engine::Behaviour::ReceiveMessage(method, text);
}

}  // namespace shell
