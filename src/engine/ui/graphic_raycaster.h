#pragma once
// The raycaster of a canvas: hits the graphics of its canvas (and of nested canvases without a
// raycaster of their own) that take raycasts, are drawn, contain the pointer in their
// rectangle and pass their raycast filters; front to back by drawing order.

#include "engine/class_description.h"
#include "engine/ui/base_raycaster.h"

namespace engine {

class Canvas;

class GraphicRaycaster : public BaseRaycaster {
  public:
    // Skips graphics seen from behind (turned away from the camera).
    bool ignoreReversedGraphics = true;

    void Raycast(const PointerEventData& data, std::vector<RaycastResult>& results) override;
    EventCamera* eventCamera() const override;
    Canvas* canvas() const;

    template <class D>
    static void Describe(D& d) {
        d.Name("GraphicRaycaster").Base(kClass<BaseRaycaster>);
        d.Field("ignoreReversedGraphics", &GraphicRaycaster::ignoreReversedGraphics);
    }
};

}  // namespace engine
