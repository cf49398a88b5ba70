#pragma once
// What pointer events and the UI's screen conversions need of a camera: a ray through a screen
// point, and the screen point of a world position. The toolkit's UICamera is one; a canvas in
// camera mode names one as its worldCamera. Screen points are pixels from the bottom-left
// corner, y up; a screen point's z is its distance from the camera along its view.

#include "engine/plane.h"
#include "engine/ray.h"
#include "engine/vector2.h"
#include "engine/vector3.h"

namespace engine {

class EventCamera {
  public:
    virtual ~EventCamera() = default;
    virtual Ray ScreenPointToRay(Vector2 screenPoint) const = 0;
    virtual Vector3 WorldToScreenPoint(const Vector3& world) const = 0;
    // The world point `screen.z` in front of the camera under the screen point.
    virtual Vector3 ScreenToWorldPoint(const Vector3& screen) const = 0;
    // Cameras with a higher depth draw later, so their UI is on top.
    virtual float Depth() const { return 0; }
};

}  // namespace engine
