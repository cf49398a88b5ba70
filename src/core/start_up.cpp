#include "core/start_up.h"

#include "core/host_config.h"
#include "core/main.h"
#include "core/main_battle_test.h"
#include "core/repeat_calc_battle.h"
#include "core/test_guide_main.h"
#include "core/un_destroy.h"
#include "engine/app.h"
#include "engine/component_registry.h"
#include "engine/scene_object.h"
#include "render/show_fps.h"
#include "scripting/scripting_components.h"
#include "ui/widgets/ui_widget_components.h"

namespace shell {

void RegisterStartComponentClasses() {
    auto& registry = engine::ComponentRegistry::Instance();
    registry.Register<Main>("Main");
    registry.Register<MainBattleTest>("MainBattleTest");
    registry.Register<TestGuideMain>("TestGuideMain");
    registry.Register<UnDestroy>("UnDestroy");
    registry.Register<ShowFPS>("ShowFPS");
    registry.Register<RepeatCalcBattle>("RepeatCalcBattle");
    // A package's own first scene may carry script views and widgets: their classes must be
    // known before it loads, not only once the Lua manager starts.
    ScriptingComponents::Register();
    UIWidgetComponents::Register();
}

void InstallStartComponents(engine::App& app) {
    RegisterStartComponentClasses();
    HostConfig::Load(app.Package());
    app.SetStartComponentInstaller([](engine::SceneObject& gameManager, engine::App& current) {
        if (current.IsBattleTest())
            gameManager.AddComponent<MainBattleTest>();
        else
            gameManager.AddComponent<Main>();
    });
}

}  // namespace shell
