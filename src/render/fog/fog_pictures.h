#pragma once
// Pictures of the fog plane for a person to look at, so a cleared path can be seen without a
// whole frame: the current fog texture as it is (128 × 128, black, each cell's opacity as
// alpha, cell row 0 at the bottom) and the blended result, the plane's own program
// (WorldRasterizer::FogColor: the two textures cross-faded by "BlendFactor", times the
// material's colour) over a light ground, four pixels a cell. The scripts ask for them with
// FogRender:WritePictures(name).

#include <memory>
#include <string>

#include "engine/color.h"

namespace engine {
class Texture2D;
}

namespace shell {

class FogRender;

class FogPictures {
  public:
    static constexpr int kPixelsPerCell = 4;
    // What the blended picture lies on: cleared fog shows this.
    static constexpr engine::Color kGround{0.93f, 0.89f, 0.78f, 1};

    // The blended result, opaque, (128 × kPixelsPerCell) pixels a side, north (cell row 127)
    // at the top.
    static std::unique_ptr<engine::Texture2D> Blended(const FogRender& fog);

    // Writes "<name>-fog.png" (the current fog texture) and "<name>-blended.png" below the
    // persistent data directory, each whole or not at all. A name that is absolute or climbs
    // out with "..", a plane without textures or a failed write is one error line and false.
    static bool Write(const FogRender& fog, const std::string& name);
};

}  // namespace shell
