/*
 * Enters six component classes in the engine's component registry under the names they are looked
 * up by. Only LuaBehaviour lists fields here; the others are registered by name alone.
 */
#include "scripting/scripting_components.h"

#include "engine/component_registry.h"
#include "resources/internal_data.h"
#include "scripting/list_behaviour.h"
#include "scripting/lua_behaviour.h"
#include "scripting/lua_looper.h"
#include "toolkit/ui_button.h"
#include "toolkit/ui_event_listener.h"

namespace shell {

void ScriptingComponents::Register() {
    auto& registry = engine::ComponentRegistry::Instance();
    // Each string is the field's name in the registry, separate from the C++ member, so renaming a
    // member doesn't rename the field.
    registry.Register<LuaBehaviour>("LuaBehaviour")
        .Field("Objects", &LuaBehaviour::Objects)
        .Field("ListObjects", &LuaBehaviour::ListObjects)
        .Field("ListStrings", &LuaBehaviour::ListStrings)
        .Field("LuaFilePath", &LuaBehaviour::LuaFilePath)
        .Field("LuaClassName", &LuaBehaviour::LuaClassName);
    registry.Register<ListBehaviour>("ListBehaviour");
    registry.Register<InternalData>("InternalData");
    registry.Register<LuaLooper>("LuaLooper");
    registry.Register<toolkit::UIButton>("UIButton");
    registry.Register<toolkit::UIEventListener>("UIEventListener");
}

}  // namespace shell
