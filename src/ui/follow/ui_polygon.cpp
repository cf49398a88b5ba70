#include "ui/follow/ui_polygon.h"

#include "engine/rect_transform.h"
#include "engine/scene_object.h"
#include "engine/ui/rect_transform_utility.h"

namespace shell {

engine::PolygonCollider2D* UIPolygon::polygon() {
    if (!m_Polygon.Get())
        m_Polygon =
            engine::Handle<engine::PolygonCollider2D>(GetComponent<engine::PolygonCollider2D>());
    return m_Polygon.Get();
}

bool UIPolygon::IsRaycastLocationValid(engine::Vector2 screenPoint,
                                       engine::EventCamera* eventCamera) const {
    engine::PolygonCollider2D* collider = const_cast<UIPolygon*>(this)->polygon();
    if (!collider) return false;
    // The screen point on the image's plane, through the event camera (none: the screen of an
    // overlay canvas, whose world units are not screen pixels here).
    const engine::RectTransform* rect = rectTransform();
    engine::Vector3 world;
    if (!rect || !engine::RectTransformUtility::ScreenPointToWorldPointInRectangle(
                     *rect, screenPoint, eventCamera, world))
        return false;
    return collider->OverlapPoint({world.x, world.y});
}

}  // namespace shell
