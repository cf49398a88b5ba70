/*
 * Hands baked lightmap data to the engine and converts renderer records to and from JSON.
 * TemplateLightmapData writes an index and scale-offset to individual renderers, while the two Set
 * components supply the lightmap list that such indices refer to.
 */
#include "render/order/lightmap_components.h"

#include "engine/lightmap_settings.h"

namespace shell {

void TemplateLightmapData::Apply() {
    for (const RendererInfo& info : m_RendererInfo) {
        engine::Renderer* r = info.renderer.Get();
        // A record whose renderer is unset or gone is skipped, and the remaining records still
        // apply.
        if (!r) continue;
        r->lightmapIndex = info.lightmapIndex;
        r->lightmapScaleOffset = info.lightmapOffsetScale;
    }
}

void SetLightMapData::Start() {
    std::vector<engine::LightmapData> list;
    // The list keeps the order of LightMaps, and an empty handle still takes its place, so later
    // indices do not shift.
    for (const auto& t : LightMaps) list.push_back({t, {}});
    engine::LightmapSettings::SetLightmaps(std::move(list));
}

void SetSceneLightmapSetting::Start() {
    std::vector<engine::LightmapData> list;
    for (const auto& t : lightmaps) {
        engine::LightmapData d;
        d.lightmapColor = t;
        list.push_back(d);
    }
    engine::LightmapSettings::SetLightmaps(std::move(list));
}

}  // namespace shell

namespace engine {

// Keys may come in any order or be left out, and a missing one keeps the struct's default:
// {"lightmapIndex": 2} gives no renderer, index 2 and scale-offset (1, 1, 0, 0). An unknown key
// throws, so a misspelt name cannot pass as a default.
shell::RendererInfo FieldCodec<shell::RendererInfo>::Read(const base::Json& v, RefReader& refs) {
    if (!v.is_object())
        throw FieldError(
            "expected a renderer record {\"renderer\", \"lightmapIndex\", "
            "\"lightmapOffsetScale\"}");
    shell::RendererInfo info;
    for (auto it = v.begin(); it != v.end(); ++it) {
        if (it.key() == "renderer")
            info.renderer = FieldCodec<Handle<Renderer>>::Read(*it, refs);
        else if (it.key() == "lightmapIndex")
            info.lightmapIndex = FieldCodec<int>::Read(*it, refs);
        else if (it.key() == "lightmapOffsetScale")
            info.lightmapOffsetScale = FieldCodec<Vector4>::Read(*it, refs);
        else
            throw FieldError("unknown key \"" + it.key() + "\" in a renderer record");
    }
    return info;
}

// Writes all three keys, defaults included. The names must stay the same as those Read accepts,
// since Read throws on others.
base::Json FieldCodec<shell::RendererInfo>::Write(const shell::RendererInfo& r, RefWriter& refs) {
    return base::Json{
        {"renderer", FieldCodec<Handle<Renderer>>::Write(r.renderer, refs)},
        {"lightmapIndex", r.lightmapIndex},
        {"lightmapOffsetScale", FieldCodec<Vector4>::Write(r.lightmapOffsetScale, refs)}};
}

}  // namespace engine
