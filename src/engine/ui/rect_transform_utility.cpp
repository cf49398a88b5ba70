/*
 * Maps a screen point onto the plane of a UI rectangle by casting a ray at it. Each step builds on
 * the one before: the containment test needs the local point, which needs the world point, which
 * needs the ray. The functions keep no state, and a miss at the plane travels up the chain as
 * false.
 */
#include "engine/ui/rect_transform_utility.h"

#include "engine/ui/event_camera.h"

namespace engine {

Ray RectTransformUtility::ScreenPointToRay(const EventCamera* camera, Vector2 screenPoint) {
    if (camera) return camera->ScreenPointToRay(screenPoint);
    // Without a camera, screen and world coordinates coincide: point (40, 30) gives a ray from
    // (40, 30, -100) along +z.
    return Ray{{screenPoint.x, screenPoint.y, -100}, {0, 0, 1}};
}

Vector2 RectTransformUtility::WorldToScreenPoint(const EventCamera* camera, const Vector3& world) {
    if (!camera) return {world.x, world.y};
    Vector3 s = camera->WorldToScreenPoint(world);
    return {s.x, s.y};
}

bool RectTransformUtility::ScreenPointToWorldPointInRectangle(const RectTransform& rect,
                                                              Vector2 screenPoint,
                                                              const EventCamera* camera,
                                                              Vector3& world) {
    world = {};
    Ray ray = ScreenPointToRay(camera, screenPoint);
    // The rectangle's own -z axis, turned into world space, is the plane's normal, so a tilted
    // rectangle is hit where it really lies.
    Plane plane{rect.Rotation() * Vector3{0, 0, -1}, rect.Position()};
    float distance = 0;
    if (!plane.Raycast(ray, distance)) return false;
    world = ray.GetPoint(distance);
    return true;
}

bool RectTransformUtility::ScreenPointToLocalPointInRectangle(const RectTransform& rect,
                                                              Vector2 screenPoint,
                                                              const EventCamera* camera,
                                                              Vector2& local) {
    local = {};
    Vector3 world;
    if (!ScreenPointToWorldPointInRectangle(rect, screenPoint, camera, world)) return false;
    // The hit lies on the rectangle's plane, so its local z is about zero and can be dropped.
    Vector3 l = rect.InverseTransformPoint(world);
    local = {l.x, l.y};
    return true;
}

bool RectTransformUtility::RectangleContainsScreenPoint(const RectTransform& rect,
                                                        Vector2 screenPoint,
                                                        const EventCamera* camera) {
    Vector2 local;
    if (!ScreenPointToLocalPointInRectangle(rect, screenPoint, camera, local)) return false;
    Rect r = rect.GetRect();
    // Inclusive on every edge, so a point on the border of two rectangles hits both.
    return local.x >= r.XMin() && local.x <= r.XMax() && local.y >= r.YMin() && local.y <= r.YMax();
}

}  // namespace engine
