/*
 * Exposes the frame-rate meter to Lua: the shared instance, its published median and Tick.
 */
#include "render/show_fps_lua.h"

#include "bridge/class.h"
#include "bridge/lua_state.h"
#include "core/lua_base_link.h"
#include "render/fps_calculator.h"
#include "render/show_fps.h"

namespace shell {

void RegisterShowFPSLua(bridge::LuaState& lua) {
    // Instance returns the address, so scripts work on the singleton itself and not on a copy.
    // MediumFps is given only a getter.
    bridge::Class<FPSCalculator>(lua, "FPSCalculator")
        .StaticProperty("Instance", [] { return &FPSCalculator::Instance(); })
        .Property("MediumFps", &FPSCalculator::MediumFps)
        .Method("Tick", &FPSCalculator::Tick);
}

}  // namespace shell
