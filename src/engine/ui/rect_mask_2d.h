#pragma once
// Clips every graphic below it to its rectangle, with soft edges `softness` pixels wide, and
// lets the pointer hit them only inside it (a scroll view's viewport).

#include "engine/behaviour.h"
#include "engine/class_description.h"
#include "engine/rect.h"
#include "engine/ui/graphic.h"
#include "engine/vector2.h"

namespace engine {

class RectMask2D : public Behaviour, public CanvasRaycastFilter {
  public:
    Vector2 softness;

    // The rectangle in screen pixels as its canvas draws it (empty without a rect transform).
    Rect ScreenRect() const;
    bool IsRaycastLocationValid(Vector2 screenPoint, EventCamera* eventCamera) const override;

    template <class D>
    static void Describe(D& d) {
        d.Name("RectMask2D").Base(kClass<Behaviour>);
        d.Field("softness", &RectMask2D::softness);
    }
};

}  // namespace engine
