#pragma once
// Restore baked lightmaps for objects and scenes loaded at run time, where the engine's
// scene-bound settings do not follow them: a template's renderers get back their lightmap index
// and scale-offset (TemplateLightmapData); a scene's lightmap list is set from its textures
// (SetLightMapData, SetSceneLightmapSetting). All act on their first frame.

#include <vector>

#include "engine/behaviour.h"
#include "engine/class_description.h"
#include "engine/field_codec.h"
#include "engine/renderer.h"
#include "engine/texture2d.h"
#include "engine/vector4.h"

namespace shell {

// One renderer's baked placement: which lightmap and where in it (scale x, scale y, offset x,
// offset y).
struct RendererInfo {
    engine::Handle<engine::Renderer> renderer;
    int lightmapIndex = -1;
    engine::Vector4 lightmapOffsetScale{1, 1, 0, 0};
};

class TemplateLightmapData : public engine::Behaviour {
  public:
    std::vector<RendererInfo> m_RendererInfo;

    void Start() override { Apply(); }
    void Apply();

    template <class D>
    static void Describe(D& d) {
        d.Name("TemplateLightmapData").Base(engine::kClass<engine::Behaviour>);
        d.Field("m_RendererInfo", &TemplateLightmapData::m_RendererInfo);
    }
};

class SetLightMapData : public engine::Behaviour {
  public:
    std::vector<engine::Handle<engine::Texture2D>> LightMaps;

    // One entry per texture: its colour lightmap, no directional one.
    void Start() override;

    template <class D>
    static void Describe(D& d) {
        d.Name("SetLightMapData").Base(engine::kClass<engine::Behaviour>);
        d.Field("LightMaps", &SetLightMapData::LightMaps);
    }
};

class SetSceneLightmapSetting : public engine::Behaviour {
  public:
    std::vector<engine::Handle<engine::Texture2D>> lightmaps;

    // One entry per texture, setting its colour lightmap only.
    void Start() override;

    template <class D>
    static void Describe(D& d) {
        d.Name("SetSceneLightmapSetting").Base(engine::kClass<engine::Behaviour>);
        d.Field("lightmaps", &SetSceneLightmapSetting::lightmaps);
    }
};

}  // namespace shell

namespace engine {

// In files: {"renderer": <reference>, "lightmapIndex": n, "lightmapOffsetScale": [4 numbers]}.
template <>
struct FieldCodec<shell::RendererInfo> {
    static shell::RendererInfo Read(const base::Json& v, RefReader& refs);
    static base::Json Write(const shell::RendererInfo& r, RefWriter& refs);
};

}  // namespace engine
