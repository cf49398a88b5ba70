#include "scripting/binding_table.h"

#include "bridge/lua_state.h"
#include "core/app_const_lua.h"
#include "core/event_manager_lua.h"
#include "core/game_manager_lua.h"
#include "core/host_config_lua.h"
#include "core/thread_job_lua.h"
#include "core/time_utils_lua.h"
#include "core/timer_manager_lua.h"
#include "core/util_lua.h"
#include "net/http/http_manager_lua.h"
#include "net/network_manager_lua.h"
#include "render/show_fps_lua.h"
#include "resources/load_manager_lua.h"
#include "resources/resource_manager_lua.h"
#include "scripting/engine_bindings.h"
#include "scripting/lua_behaviour_lua.h"
#include "scripting/lua_bit_converter_helper_lua.h"
#include "scripting/lua_manager_lua.h"
#include "scripting/lua_unzip_helper_lua.h"
#include "scripting/toolkit_bindings.h"
#include "sound/sound_manager_lua.h"
#include "update/loading_ui_lua.h"
#include "update/version_manager_lua.h"

// Each subsystem declares its registration function in a *_lua.h beside its classes; the
// table below calls them in a fixed order (engine classes first, so shell classes can name
// them as bases).

namespace shell {

void RegisterBindingTable(bridge::LuaState& lua) {
    // --- engine and toolkit classes, and the shell's component bases (Base, Manager) ---
    RegisterEngineLua(lua);
    RegisterToolkitLua(lua);
    RegisterLuaManagerLua(lua);

    // --- application core: registry, procedures, game manager, constants ---
    RegisterAppConstLua(lua);
    RegisterHostConfigLua(lua);
    RegisterGameManagerLua(lua);
    RegisterShowFPSLua(lua);

    // --- events, thread jobs, timers, byte and archive helpers ---
    RegisterEventManagerLua(lua);
    RegisterThreadJobLua(lua);
    RegisterTimerManagerLua(lua);
    RegisterTimeUtilsLua(lua);
    RegisterLuaBitConverterHelperLua(lua);
    RegisterLuaUnzipHelperLua(lua);

    // --- scripting: Lua manager, behaviours, load paths, helpers ---
    RegisterLuaBehaviourLua(lua);
    RegisterLoadManagerLua(lua);
    RegisterUtilLua(lua);

    // --- networking ---
    RegisterNetworkManagerLua(lua);
    RegisterHttpManagerLua(lua);

    // --- resources, sound ---
    RegisterResourceManagerLua(lua);
    RegisterSoundManagerLua(lua);

    // --- update, loading screen ---
    RegisterVersionManagerLua(lua);
    RegisterLoadingUILua(lua);
}

}  // namespace shell
