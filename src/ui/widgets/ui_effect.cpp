/*
 * Copies the order to the renderers on each enable; a later change of order needs another Apply.
 */
#include "ui/widgets/ui_effect.h"

#include "engine/scene_object.h"
#include "toolkit/renderer.h"

namespace shell {

void UIEffect::OnEnable() {
    Apply();
}

void UIEffect::Apply() {
    for (toolkit::Renderer* r : Owner().GetComponentsInChildren<toolkit::Renderer>(false))
        r->sortingOrder = order;
}

}  // namespace shell
