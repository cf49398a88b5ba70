/*
 * Gives a mask's rectangle in screen pixels and limits pointer hits to it. ScreenRect projects the
 * corners through the nearest enabled canvas, while the hit test checks the rectangle through the
 * event camera.
 */
#include "engine/ui/rect_mask_2d.h"

#include <algorithm>

#include "engine/rect_transform.h"
#include "engine/scene_object.h"
#include "engine/ui/canvas.h"
#include "engine/ui/rect_transform_utility.h"

namespace engine {

Rect RectMask2D::ScreenRect() const {
    auto* rt = dynamic_cast<const RectTransform*>(&GetTransform());
    if (!rt) return {};
    Canvas* canvas = nullptr;
    // Starts at the mask's own object and stops at the first enabled canvas going up.
    for (SceneObject* o = &Owner(); o && !canvas; o = o->Parent())
        if (Canvas* c = o->GetComponent<Canvas>(); c && c->IsActiveAndEnabled()) canvas = c;
    Rect r = rt->GetRect();
    Vector2 lo{1e30f, 1e30f}, hi{-1e30f, -1e30f};
    for (Vector2 corner : {Vector2{r.XMin(), r.YMin()}, Vector2{r.XMin(), r.YMax()},
                           Vector2{r.XMax(), r.YMax()}, Vector2{r.XMax(), r.YMin()}}) {
        Vector3 w = rt->TransformPoint({corner.x, corner.y, 0});
        Vector2 s = canvas ? canvas->WorldToScreen(w) : Vector2{w.x, w.y};
        lo = {std::min(lo.x, s.x), std::min(lo.y, s.y)};
        hi = {std::max(hi.x, s.x), std::max(hi.y, s.y)};
    }
    // The upright box around all four corners, so a rotated rectangle yields a larger one.
    return {lo.x, lo.y, hi.x - lo.x, hi.y - lo.y};
}

bool RectMask2D::IsRaycastLocationValid(Vector2 screenPoint, EventCamera* eventCamera) const {
    // A disabled mask, or one without a rect transform, blocks no hits.
    if (!IsActiveAndEnabled()) return true;
    auto* rt = dynamic_cast<const RectTransform*>(&GetTransform());
    return !rt || RectTransformUtility::RectangleContainsScreenPoint(*rt, screenPoint, eventCamera);
}

}  // namespace engine
