/*
 * Puts together the table of classes the shell offers to its scripts and hands it out read-only.
 * Build runs through the folders in a fixed order, and each one adds its own classes, through
 * single registration functions or through a helper that takes the table. ShellClasses keeps the
 * finished table, and RegisterBindingTable applies it to a given Lua VM.
 */
#include "boot/binding_table.h"

#include "boot/lua_helper_lua.h"
#include "boot/main.h"
#include "boot/main_battle_test.h"
#include "boot/test_guide_main.h"
#include "core/app_const_lua.h"
#include "core/class_table_lua.h"
#include "core/event_manager_lua.h"
#include "core/game_manager_lua.h"
#include "core/host_config_lua.h"
#include "core/repeat_calc_battle.h"
#include "core/thread_job_lua.h"
#include "core/time_utils_lua.h"
#include "core/timer_manager_lua.h"
#include "core/un_destroy.h"
#include "core/util_lua.h"
#include "diagnostics/crash_logger_lua.h"
#include "net/http/http_manager_lua.h"
#include "net/network_manager_lua.h"
#include "platform/platform_classes.h"
#include "render/render_components.h"
#include "render/show_fps.h"
#include "render/show_fps_lua.h"
#include "resources/internal_data.h"
#include "resources/load_manager_lua.h"
#include "resources/resource_manager_lua.h"
#include "scripting/scripting_components.h"
#include "sound/sound_manager_lua.h"
#include "ui/follow/follow_components.h"
#include "ui/inspector/inspector_components.h"
#include "ui/lists/list_components.h"
#include "ui/procedural/procedural_components.h"
#include "ui/touch/touch_components.h"
#include "ui/tweens/tween_components.h"
#include "ui/widgets/ui_widget_components.h"
#include "update/loading_ui_lua.h"
#include "update/version_manager_lua.h"

namespace shell {
namespace {

// The order of the calls is the order in the table, so a new class belongs in the group of its
// folder and not simply at the end.
ClassTable Build() {
    ClassTable t;
    // engine, toolkit, scripting host (Base, Manager, LuaManager, behaviours, byte helpers)
    ScriptingComponents::AddTo(t);
    // core: constants, host settings, game manager and procedures, events, jobs, timers, utils
    t.Script(&RegisterAppConstLua)
        .Script(&RegisterHostConfigLua)
        .Script(&RegisterGameManagerLua)
        .Script(&RegisterEventManagerLua)
        .Script(&RegisterThreadJobLua)
        .Script(&RegisterTimerManagerLua)
        .Script(&RegisterTimeUtilsLua)
        .Script(&RegisterUtilLua)
        .FilesOnly<UnDestroy>()
        .FilesOnly<RepeatCalcBattle>();
    // resources
    t.Script(&RegisterLoadManagerLua)
        .Component<InternalData>(&BindInternalDataMembers)
        .Script(&RegisterResourceManagerLua);
    // networking, sound, UI widgets
    t.Script(&RegisterNetworkManagerLua).Script(&RegisterHttpManagerLua);
    t.Script(&RegisterSoundManagerLua);
    // From here on many folders add themselves through a helper that gets the table by reference.
    // A class added inside such a helper needs no change here.
    UIWidgetComponents::AddTo(t);
    ListComponents::AddTo(t);
    TouchComponents::AddTo(t);
    ProceduralComponents::AddTo(t);
    TweenComponents::AddTo(t);
    InspectorComponents::AddTo(t);
    FollowComponents::AddTo(t);
    // platform services
    PlatformClasses::AddTo(t);
    // render effects
    t.Script(&RegisterShowFPSLua).Component<ShowFPS>();
    RenderComponents::AddTo(t);
    // crash logs
    AddDiagnosticsClasses(t);
    // update and the loading screen
    t.Script(&RegisterVersionManagerLua);
    AddLoadingUIClass(t);
    // the wiring: the managers' accessors and the start-up components
    t.Script(&RegisterLuaHelperLua)
        .FilesOnly<Main>()
        .FilesOnly<MainBattleTest>()
        .FilesOnly<TestGuideMain>();
    return t;
}

}  // namespace

// The table is built by the first call and not at program load. C++ lets only one thread run the
// initialisation while others wait, and each caller gets a reference to the same object.
const ClassTable& ShellClasses() {
    static const ClassTable table = Build();
    return table;
}

// Also builds the table if nobody has asked for it yet. The table is const here, so binding one VM
// leaves it as it was for the next.
void RegisterBindingTable(bridge::LuaState& lua) {
    ShellClasses().Bind(lua);
}

}  // namespace shell
