#pragma once
// Hooks a component takes part in rendering through, by also deriving from one of these.

namespace engine {

class Texture2D;

// Post-processing of a camera's picture by a component on the camera's object: it reads
// `source` and must fill `destination` (usually through Graphics::Blit). Effects run in the
// order of their components; each one's destination is the next one's source.
class ImageEffect {
  public:
    virtual ~ImageEffect() = default;
    virtual void OnRenderImage(Texture2D& source, Texture2D& destination) = 0;
};

// Told each time a camera is about to draw the renderer of the component's own object (once
// per camera and frame, while the renderer is visible to that camera).
class RenderObjectListener {
  public:
    virtual ~RenderObjectListener() = default;
    virtual void OnWillRenderObject() = 0;
};

}  // namespace engine
