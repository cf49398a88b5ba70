/*
 * Turns a pointer position into a list of hits on a canvas's graphics. Raycast walks the canvas's
 * list backwards, so the nearest hit comes first, drops a graphic at the first test it fails and
 * appends one result for each that passes. The canvas supplies both the graphics and the camera;
 * with no camera, the hit is given in plain screen coordinates.
 */
#include "engine/ui/graphic_raycaster.h"

#include "engine/rect_transform.h"
#include "engine/ui/canvas.h"
#include "engine/ui/event_camera.h"
#include "engine/ui/graphic.h"
#include "engine/ui/rect_transform_utility.h"

namespace engine {

Canvas* GraphicRaycaster::canvas() const {
    return GetComponent<Canvas>();
}

EventCamera* GraphicRaycaster::eventCamera() const {
    Canvas* c = canvas();
    return c ? c->eventCamera() : nullptr;
}

void GraphicRaycaster::Raycast(const PointerEventData& data, std::vector<RaycastResult>& results) {
    Canvas* cv = canvas();
    if (!cv || !cv->IsActiveAndEnabled()) return;
    EventCamera* cam = eventCamera();
    const auto& graphics = cv->RaycastGraphics();
    int index = 0;
    // Later in the drawing order is nearer the viewer.
    for (auto it = graphics.rbegin(); it != graphics.rend(); ++it) {
        Graphic* g = it->Get();
        if (!g || !g->IsActiveAndEnabled() || !g->raycastTarget || g->depth() < 0) continue;
        RectTransform* rt = g->rectTransform();
        if (!rt || !RectTransformUtility::RectangleContainsScreenPoint(*rt, data.position, cam))
            continue;
        if (!g->Raycast(data.position, cam)) continue;
        RaycastResult r;
        if (cam) {
            Ray ray = cam->ScreenPointToRay(data.position);
            Vector3 forward = rt->Rotation() * Vector3{0, 0, 1};
            // The ray must run the same way as the rectangle's local z axis: an unrotated graphic
            // seen along (0, 0, 1) gives 1 and stays, one turned half round about y gives -1 and
            // is skipped, as is an edge-on one at 0.
            if (ignoreReversedGraphics && Vector3::Dot(ray.direction, forward) <= 0) continue;
            Vector3 world;
            RectTransformUtility::ScreenPointToWorldPointInRectangle(*rt, data.position, cam,
                                                                     world);
            r.distance = (world - ray.origin).Magnitude();
            r.worldPosition = world;
        } else {
            // No ray here, so distance keeps its default.
            r.worldPosition = {data.position.x, data.position.y, rt->Position().z};
        }
        r.gameObject = Handle<SceneObject>(&g->Owner());
        r.module = Handle<BaseRaycaster>(this);
        // Advances for accepted hits only, so this call's results number 0, 1, 2 from the front
        // without gaps.
        r.index = index++;
        r.depth = g->depth();
        r.sortingOrder = cv->sortingOrder;
        r.renderOrder = cv->renderOrder();
        r.screenPosition = data.position;
        results.push_back(std::move(r));
    }
}

}  // namespace engine
