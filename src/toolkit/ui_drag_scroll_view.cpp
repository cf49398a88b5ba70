/*
 * Passes press, drag and wheel on to the scroll view found by Target, and drops them while this
 * component is disabled or there is no scroll view.
 */
#include "toolkit/ui_drag_scroll_view.h"

#include "engine/scene_object.h"
#include "toolkit/ui_scroll_view.h"

namespace toolkit {

UIScrollView* UIDragScrollView::Target() {
    // The search begins at the parent, so a scroll view on this very object is not found. The
    // result is kept until its handle no longer resolves.
    if (!scrollView.Get())
        if (engine::SceneObject* parent = Owner().Parent())
            scrollView = engine::Handle<UIScrollView>(parent->GetComponentInParent<UIScrollView>());
    return scrollView.Get();
}

void UIDragScrollView::Start() {
    Target();
}

void UIDragScrollView::OnPress(bool pressed) {
    if (!IsActiveAndEnabled()) return;
    if (UIScrollView* sv = Target()) sv->Press(pressed);
}

void UIDragScrollView::OnDrag(engine::Vector2) {
    if (!IsActiveAndEnabled()) return;
    if (UIScrollView* sv = Target()) sv->Drag();
}

void UIDragScrollView::OnScroll(float delta) {
    if (!IsActiveAndEnabled()) return;
    if (UIScrollView* sv = Target()) sv->Scroll(delta);
}

}  // namespace toolkit
