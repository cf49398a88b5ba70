#pragma once
// Screen-point conversions on UI rectangles. A null camera means the screen itself (overlay
// canvases): the point's ray runs straight into the screen.

#include "engine/rect_transform.h"
#include "engine/ui/event_camera.h"
#include "engine/vector2.h"
#include "engine/vector3.h"

namespace engine {

class EventCamera;

class RectTransformUtility {
  public:
    // The point on the rectangle's plane under the screen point, in world space; false when
    // the ray runs along the plane.
    static bool ScreenPointToWorldPointInRectangle(const RectTransform& rect, Vector2 screenPoint,
                                                   const EventCamera* camera, Vector3& world);
    // The same point in the rectangle's local space (the pivot at the origin).
    static bool ScreenPointToLocalPointInRectangle(const RectTransform& rect, Vector2 screenPoint,
                                                   const EventCamera* camera, Vector2& local);
    static bool RectangleContainsScreenPoint(const RectTransform& rect, Vector2 screenPoint,
                                             const EventCamera* camera);
    static Vector2 WorldToScreenPoint(const EventCamera* camera, const Vector3& world);
    static Ray ScreenPointToRay(const EventCamera* camera, Vector2 screenPoint);
};

}  // namespace engine
