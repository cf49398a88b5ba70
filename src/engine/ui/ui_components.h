#pragma once
// Registers the engine UI's component classes with their fields (ComponentRegistry::Describe),
// so scene and template files can carry them: EventSystem, BaseRaycaster, GraphicRaycaster,
// Canvas, CanvasScaler, CanvasRenderer, Graphic, Image, Text, BaseMeshEffect, RectMask2D,
// ScrollRect, PolygonCollider2D. Idempotent.

namespace engine {

class UIComponents {
  public:
    static void Register();
};

}  // namespace engine
