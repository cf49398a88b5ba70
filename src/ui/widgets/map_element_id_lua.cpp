/*
 * Exposes the component and its id to one Lua state, with the engine's component as base.
 */
#include "ui/widgets/map_element_id_lua.h"

#include "bridge/bridge.h"
#include "ui/widgets/map_element_id.h"

namespace shell {

void RegisterMapElementIdLua(bridge::LuaState& lua) {
    bridge::Class<MapElementId>(lua, "MapElementId")
        .Base<engine::Component>()
        .Field("Eid", &MapElementId::Eid);
}

}  // namespace shell
