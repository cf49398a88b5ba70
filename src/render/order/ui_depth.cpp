/*
 * Applies one sorting order on the first frame, either to the object's canvas or to the renderers
 * below it, never to both.
 */
#include "render/order/ui_depth.h"

#include "engine/renderer.h"
#include "engine/scene_object.h"
#include "engine/ui/canvas.h"

namespace shell {

void UIDepth::Start() {
    if (isUI) {
        auto* canvas = GetComponent<engine::Canvas>();
        if (!canvas) canvas = Owner().AddComponent<engine::Canvas>();
        // A nested canvas follows its parent's sorting unless this is set, so `order` would have
        // no effect without it.
        canvas->overrideSorting = true;
        canvas->sortingOrder = order;
        return;
    }
    for (engine::Renderer* r : Owner().GetComponentsInChildren<engine::Renderer>(false))
        r->sortingOrder = order;
}

}  // namespace shell
