/*
 * Adds to the Lua class of FogRender its singleton accessor, the calls that drive the fog and its
 * texture and material properties. Entries forward to the C++ members, except that WritePictures
 * goes to FogPictures::Write.
 */
#include "render/fog/fog_render_lua.h"

#include "bridge/bridge.h"
#include "render/fog/fog_pictures.h"
#include "render/fog/fog_render.h"

namespace shell {

// Extends the class object the caller passes in; RenderComponents::AddTo names this function as
// the binder for FogRender. fogRenderMaterial resolves its handle at each read and is given no
// setter.
void BindFogRenderMembers(bridge::Class<FogRender>& c) {
    c.StaticProperty("Instance", [] { return FogRender::Instance(); })
        .Method("Awake", &FogRender::Awake)
        .Method("Init", &FogRender::Init)
        .Method("SetFogData", &FogRender::SetFogData)
        .Method("GetFogData", &FogRender::GetFogData)
        .Method("SetProxyPosition", &FogRender::SetProxyPosition)
        .Method("SetProxyPositionImmediate", &FogRender::SetProxyPositionImmediate)
        .Method("SwitchMaterial", &FogRender::SwitchMaterial)
        .Method(
            "WritePictures",
            [](const FogRender& f, const std::string& name) { return FogPictures::Write(f, name); })
        .Property("currentFogTex", &FogRender::currentFogTex)
        .Property("fogTex", &FogRender::GetFogTex, &FogRender::SetFogTex)
        .Property("fogRenderMaterial",
                  [](const FogRender& f) { return f.fogRenderMaterial.Get(); });
}

}  // namespace shell
