#pragma once
// Registers the toolkit's components with the engine's component registry, with their
// serialized fields, so scenes and object templates can carry them: UIButton, UIEventListener,
// UISprite (spriteName, color, alpha), UILabel (text, color, alpha), UIProgressBar (value),
// Renderer (sortingOrder). Idempotent; call it before loading a scene that uses them.

namespace toolkit {

class ToolkitComponents {
  public:
    static void Register();
};

}  // namespace toolkit
