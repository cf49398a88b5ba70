#include "scripting/binding_table.h"

#include "bridge/lua_state.h"

// Each subsystem declares its registration function in a *_lua.h beside its classes; the
// table below calls them in a fixed order (engine classes first, so shell classes can name
// them as bases).

namespace shell {

void RegisterBindingTable(bridge::LuaState& lua) {
    // --- engine and toolkit classes ---

    // --- application core: registry, procedures, game manager, constants ---

    // --- events, thread jobs, timers, byte and archive helpers ---

    // --- scripting: Lua manager, behaviours, load paths, helpers ---

    // --- networking ---

    // --- resources, sound ---

    // --- update, loading screen ---
    (void)lua;
}

}  // namespace shell
