/*
 * Builds the ordered class list of the scripting host and uses that one list twice: AddTo fills a
 * table that is later bound to a VM, and Register passes AddTo itself to the class table to
 * register the components. A class added to AddTo therefore reaches both uses without a second
 * list to keep in step.
 */
#include "scripting/scripting_components.h"

#include "core/class_table_lua.h"
#include "scripting/engine_bindings.h"
#include "scripting/engine_render_bindings.h"
#include "scripting/engine_ui_bindings.h"
#include "scripting/list_behaviour.h"
#include "scripting/lua_behaviour.h"
#include "scripting/lua_behaviour_lua.h"
#include "scripting/lua_bit_converter_helper_lua.h"
#include "scripting/lua_looper.h"
#include "scripting/lua_manager_lua.h"
#include "scripting/lua_unzip_helper_lua.h"
#include "scripting/toolkit_bindings.h"
#include "scripting/tween_bindings.h"
#include "tween/tween_manager.h"

namespace shell {

void ScriptingComponents::AddTo(ClassTable& t) {
    // The engine's and the toolkit's classes first: the shell's classes name them as bases.
    t.Script(&RegisterEngineObjectsLua).Script(&RegisterEngineAppLua);
    AddEngineRenderClasses(t);
    AddEngineUIClasses(t);
    // Tween classes go in ahead of the toolkit's, and the shell's own come last.
    t.Script(&RegisterTweenLua).FilesOnly<tween::TweenManager>();
    AddToolkitClasses(t);
    t.Script(&RegisterLuaManagerLua)
        .Script(&RegisterLuaBitConverterHelperLua)
        .Script(&RegisterLuaUnzipHelperLua)
        .Script(&RegisterLuaBehaviourLua)
        .Component<LuaBehaviour>(&BindLuaBehaviourMembers)
        .Component<ListBehaviour>(&BindListBehaviourMembers)
        .FilesOnly<LuaLooper>();
}

void ScriptingComponents::Register() {
    // Needs no VM: only the list is passed on, so this can run before any script starts.
    ClassTable::RegisterComponentsOf(&AddTo);
}

}  // namespace shell
