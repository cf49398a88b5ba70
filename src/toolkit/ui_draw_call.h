#pragma once
// One batch a panel draws: consecutive widgets (in depth order) that share a texture and a
// material, as one engine draw call clipped to the panel. Its render queue places it among
// every panel's batches (and among renderers that borrow it to draw between two UI layers).

#include <memory>

#include "engine/draw_list.h"

namespace engine {
class Material;
class Texture2D;
}  // namespace engine

namespace toolkit {

class UIPanel;

class UIDrawCall {
  public:
    // How a panel clips: not at all; a soft-edged rectangle; only for constraining content.
    enum class Clipping { None = 0, SoftClip = 3, ConstrainButDontClip = 4 };

    int renderQueue = 3000;
    int depthStart = 0;
    int depthEnd = 0;
    int widgetCount = 0;
    const engine::Texture2D* mainTexture = nullptr;
    const engine::Material* baseMaterial = nullptr;
    UIPanel* panel = nullptr;
    // Screen-space triangles, texture, colour and clip region, ready for the draw list.
    engine::DrawCall call;
};

}  // namespace toolkit
