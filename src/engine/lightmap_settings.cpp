/*
 * Reads and replaces the current runtime's lightmap list by value; with no system found, reads
 * give an empty list and writes are dropped.
 */
#include "engine/lightmap_settings.h"

namespace engine {

std::vector<LightmapData> LightmapSettings::GetLightmaps() {
    auto* s = Runtime::CurrentSystem<LightmapSettings>();
    return s ? s->lightmaps : std::vector<LightmapData>{};
}

void LightmapSettings::SetLightmaps(std::vector<LightmapData> lightmaps) {
    if (auto* s = Runtime::CurrentSystem<LightmapSettings>()) s->lightmaps = std::move(lightmaps);
}

}  // namespace engine
