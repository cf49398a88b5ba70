#pragma once
// The baked lightmaps of the open scenes: one entry per lightmap index, each with a colour
// lightmap and an optional directional one. A renderer's lightmap index picks its entry
// (Renderer::lightmapIndex; -1 for none). The list belongs to the current runtime.

#include <vector>

#include "engine/handle.h"
#include "engine/runtime.h"
#include "engine/texture2d.h"

namespace engine {

struct LightmapData {
    Handle<Texture2D> lightmapColor;
    Handle<Texture2D> lightmapDir;
};

class LightmapSettings : public RuntimeSystem {
  public:
    // The current runtime's list (empty without a runtime).
    static std::vector<LightmapData> GetLightmaps();
    static void SetLightmaps(std::vector<LightmapData> lightmaps);

    std::vector<LightmapData> lightmaps;
};

}  // namespace engine
