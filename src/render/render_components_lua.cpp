/*
 * Lists the render components for the class table and adds the Lua members that go with them.
 * AddTo is the single list, used both to fill a table and, through Register, to register the
 * components with the engine. Some components come with a Bind function, which receives the class
 * object to extend; the others are added without one.
 */
#include "render/render_components.h"

#include "bridge/bridge.h"
#include "core/class_table_lua.h"
#include "render/battle/battle_particle_effect.h"
#include "render/battle/battle_ui_effect.h"
#include "render/battle/camera_effect.h"
#include "render/battle/dead_fade.h"
#include "render/battle/role_model_data.h"
#include "render/effects/camera_shake.h"
#include "render/effects/line_rebderer_ani.h"
#include "render/effects/test_uv.h"
#include "render/fog/fog_of_war_player.h"
#include "render/fog/fog_render.h"
#include "render/fog/fog_render_lua.h"
#include "render/order/bind_render_queue_to_widget.h"
#include "render/order/collider_trigger.h"
#include "render/order/lightmap_components.h"
#include "render/order/render_queue_components.h"
#include "render/order/scale_texcoord.h"
#include "render/order/set_mesh_materials.h"
#include "render/order/skeleton_stretch.h"
#include "render/order/ui_depth.h"
#include "render/order/ui_invisible_widget.h"
#include "render/skinning/gpu_animation.h"
#include "render/skinning/gpu_skinning.h"

namespace shell {

namespace {

void BindBattleParticleEffectMembers(bridge::Class<BattleParticleEffect>& c) {
    // Destroy is wrapped in a lambda that calls it with no arguments, so scripts pass only the
    // effect itself.
    c.Method("Play", &BattleParticleEffect::Play)
        .Method("PlayTarget", &BattleParticleEffect::PlayTarget)
        .Method("IsAlive", &BattleParticleEffect::IsAlive)
        .Method("Reset", &BattleParticleEffect::Reset)
        .Method("Destroy", [](BattleParticleEffect& e) { e.Destroy(); });
}

void BindDeadFadeMembers(bridge::Class<DeadFade>& c) {
    c.Method("SetData", &DeadFade::SetData);
}

// Serves both SetParticleRenderQueue and SetMeshRenderQueue, which have no common base declaring
// these members; T only needs Apply and matList.
template <class T>
void BindRenderQueueMembers(bridge::Class<T>& c) {
    // As a property, matList is evaluated at each read and builds a new list. A list that a script
    // kept from before an Apply therefore lacks the copies made since.
    c.Method("Apply", &T::Apply).Property("matList", &T::matList);
}

// RendererInfo is a plain struct and not a component, so it registers its Lua class itself. "new"
// returns a record with the struct's defaults: no renderer, index -1 and scale-offset (1, 1, 0,
// 0).
void RegisterRendererInfoLua(bridge::LuaState& lua) {
    bridge::Class<RendererInfo>(lua, "RendererInfo")
        .Static("new", [] { return RendererInfo{}; })
        .Field("renderer", &RendererInfo::renderer)
        .Field("lightmapIndex", &RendererInfo::lightmapIndex)
        .Field("lightmapOffsetScale", &RendererInfo::lightmapOffsetScale);
}

void BindCameraShakeMembers(bridge::Class<CameraShake>& c) {
    c.Method("Shake", &CameraShake::Shake);
}

}  // namespace

// A component needs an entry here to be covered by both the table and Register. Script entries,
// such as the one for RendererInfo, take a function that works on the Lua state directly instead
// of a component type.
void RenderComponents::AddTo(ClassTable& t) {
    // fog of war
    t.Component<FogRender>(&BindFogRenderMembers).Component<FogOfWarPlayer>();
    // GPU skinning
    t.Component<GpuAnimation>().Component<GpuSkinning>();
    // battle effects
    t.Component<BattleParticleEffect>(&BindBattleParticleEffectMembers)
        .Component<BattleUIEffect>()
        .Component<DeadFade>(&BindDeadFadeMembers)
        .Component<CameraEffect>()
        .Component<RoleModelData>();
    // render order and lightmaps
    t.Component<SetParticleRenderQueue>(&BindRenderQueueMembers<SetParticleRenderQueue>)
        .Component<SetMeshRenderQueue>(&BindRenderQueueMembers<SetMeshRenderQueue>)
        .Component<UIInvisibleWidget>()
        .Component<BindRenderQueueToWidget>()
        .Component<UIDepth>()
        .Component<SetMeshMaterials>()
        .Component<ScaleTexcoord>()
        .Script(&RegisterRendererInfoLua)
        .Component<TemplateLightmapData>()
        .Component<SetLightMapData>()
        .Component<SetSceneLightmapSetting>()
        .Component<SkeletonStretch>()
        .Component<ColliderTrigger>();
    // self-running effects
    t.Component<CameraShake>(&BindCameraShakeMembers)
        .Component<LineRebdererAni>()
        .Component<test_uv>();
}

// Passes the function AddTo and not a filled table, so there is no second list to keep in step.
void RenderComponents::Register() {
    ClassTable::RegisterComponentsOf(&AddTo);
}

}  // namespace shell
