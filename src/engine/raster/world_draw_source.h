#pragma once
// The 3D part of a frame's picture, as the render system hands it to the runtime's draw
// sources at DrawSources::kWorld, below every UI layer. Each active, enabled camera that
// draws on the screen (one without a target texture), by depth, pictures its view into its
// rectangle of the screen through Camera::Render (its clear, the installed rasterizer, then
// its image effects): cleared to its background colour for the solid-colour and skybox clear
// flags, drawn over what the cameras before it drew for the depth and nothing flags. The frame
// then goes into the list as one opaque call over the whole target; a screen has no alpha, so
// every pixel is opaque. Without such a camera the source adds nothing.

#include <memory>

#include "engine/draw_list.h"

namespace engine {

class RenderSystem;
class Texture2D;

class WorldDrawSource {
  public:
    explicit WorldDrawSource(const RenderSystem& system);
    ~WorldDrawSource();
    WorldDrawSource(const WorldDrawSource&) = delete;
    WorldDrawSource& operator=(const WorldDrawSource&) = delete;

    // Pictures the cameras for `target` and adds the call; the picture stays valid until the
    // next Draw.
    void Draw(DrawList& out, const DrawTarget& target);

  private:
    const RenderSystem& system_;
    std::unique_ptr<Texture2D> frame_;
};

}  // namespace engine
