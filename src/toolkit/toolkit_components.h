#pragma once
// Registers the toolkit's components with the engine's component registry, with their
// serialized fields, so scenes and object templates can carry them: UIRoot, UIPanel,
// UIWidget, UIBasicSprite, UISprite, UITexture, UILabel, UIButton, UIEventListener, UICamera,
// BoxCollider, UIScrollView, UIDragScrollView, UIGrid, UIWrapContent, SpringPanel,
// SpringPosition, UIProgressBar, UITweener, TweenColor, Renderer. Idempotent; call it before
// loading a scene that uses them.

namespace toolkit {

class ToolkitComponents {
  public:
    static void Register();
};

}  // namespace toolkit
