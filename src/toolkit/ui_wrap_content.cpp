/*
 * Lays the child lines out along one axis and reuses them as the panel's clip moves. Start sorts
 * and positions the children, wraps them once, then hands the panel a callback that leads through
 * OnMove back to WrapContent. The two sort methods collect mChildren, so a child added later takes
 * no part until one of them runs again. A line's place in mChildren is the wrap index given to
 * onInitializeItem.
 */
#include "toolkit/ui_wrap_content.h"

#include <algorithm>
#include <cmath>

#include "engine/scene_object.h"
#include "engine/transform.h"
#include "toolkit/ui_camera.h"
#include "toolkit/ui_grid.h"
#include "toolkit/ui_panel.h"
#include "toolkit/ui_scroll_view.h"

namespace toolkit {

// The transform, panel and scroll view are stored even when the result is false. With a movement
// other than horizontal or vertical, mHorizontal keeps its earlier value.
bool UIWrapContent::CacheScrollView() {
    mTrans = &GetTransform();
    mPanel = engine::Handle<UIPanel>(UIPanel::Find(GetTransform()));
    UIPanel* p = mPanel.Get();
    mScroll = engine::Handle<UIScrollView>(p ? p->GetComponent<UIScrollView>() : nullptr);
    UIScrollView* sv = mScroll.Get();
    if (!sv) return false;
    if (sv->movement == UIScrollView::Movement::Horizontal)
        mHorizontal = true;
    else if (sv->movement == UIScrollView::Movement::Vertical)
        mHorizontal = false;
    else
        return false;
    return true;
}

void UIWrapContent::Start() {
    SortBasedOnScrollMovement();
    WrapContent();
    if (UIPanel* p = mPanel.Get(); p && mScroll.Get()) {
        // The panel can outlive this component, so the callback holds a handle and does nothing
        // once the component is gone.
        engine::Handle<UIWrapContent> self(this);
        p->onClipMove = [self](UIPanel* panel) {
            if (UIWrapContent* w = self.Get()) w->OnMove(panel);
        };
    }
    mFirstTime = false;
}

void UIWrapContent::OnMove(UIPanel*) {
    WrapContent();
}

namespace {
std::vector<engine::Transform*> Children(const engine::Transform& t, bool hideInactive) {
    std::vector<engine::Transform*> out;
    for (engine::Transform* c : t.Children())
        if (c->IsAlive() && (!hideInactive || c->Owner().ActiveInHierarchy())) out.push_back(c);
    return out;
}
}  // namespace

void UIWrapContent::SortBasedOnScrollMovement() {
    if (!CacheScrollView()) return;
    mChildren = Children(*mTrans, hideInactive);
    std::stable_sort(mChildren.begin(), mChildren.end(),
                     mHorizontal ? UIGrid::SortHorizontal : UIGrid::SortVertical);
    ResetChildPositions();
}

// Lines restart from position 0 in name order; no wrap follows here, so they stay there until the
// next one.
void UIWrapContent::SortAlphabetically() {
    if (!CacheScrollView()) return;
    mChildren = Children(*mTrans, hideInactive);
    std::stable_sort(mChildren.begin(), mChildren.end(), UIGrid::SortByName);
    ResetChildPositions();
}

void UIWrapContent::ResetChildPositions() {
    for (std::size_t i = 0; i < mChildren.size(); ++i) {
        float at = static_cast<float>(i) * static_cast<float>(itemSize);
        mChildren[i]->SetLocalPosition(mHorizontal ? engine::Vector3{at, 0, 0}
                                                   : engine::Vector3{0, -at, 0});
        UpdateItem(mChildren[i], static_cast<int>(i));
    }
}

void UIWrapContent::UpdateItem(engine::Transform* item, int index) {
    if (!onInitializeItem || !item) return;
    engine::Vector3 p = item->LocalPosition();
    // Vertical lines run downwards, so their real indices are zero or negative: y = -300 with
    // itemSize 100 gives -3.
    int real =
        static_cast<int>(std::nearbyint((mHorizontal ? p.x : p.y) / static_cast<float>(itemSize)));
    // Called through a copy, so a callback may replace onInitializeItem while it runs.
    auto f = onInitializeItem;
    f(&item->Owner(), index, real);
}

void UIWrapContent::WrapContent() {
    UIPanel* p = mPanel.Get();
    UIScrollView* sv = mScroll.Get();
    if (!p || !sv || !mTrans || itemSize == 0) return;
    const float size = static_cast<float>(itemSize);
    const float extents = size * static_cast<float>(mChildren.size()) * 0.5f;
    auto corners = p->worldCorners();
    // The lines' positions are local to this object, so the panel's corners must be too before
    // they are compared.
    for (auto& c : corners) c = mTrans->InverseTransformPoint(c);
    engine::Vector3 center = (corners[0] + corners[2]) * 0.5f;
    const int axis = mHorizontal ? 0 : 1;
    auto along = [axis](const engine::Vector3& v) { return axis == 0 ? v.x : v.y; };
    bool allWithinRange = true;
    const float ext2 = extents * 2;
    for (std::size_t i = 0; i < mChildren.size(); ++i) {
        engine::Transform* t = mChildren[i];
        // A destroyed line keeps its entry, so the span and the other lines' indices do not shift.
        if (!t->IsAlive()) continue;
        engine::Vector3 pos = t->LocalPosition();
        float d = along(pos) - along(center);
        // With 5 lines of 100, extents is 250: for a view centred on 300, the line at 0 has d =
        // -300 and moves to 500, real index 5.
        if (d < -extents || d > extents) {
            engine::Vector3 moved = pos;
            (axis == 0 ? moved.x : moved.y) += d < 0 ? ext2 : -ext2;
            int real = static_cast<int>(std::nearbyint(along(moved) / size));
            // Equal limits mean no limits. With -9 to 0 and size 100, a vertical line bound for y
            // = 100 would get index 1, so it stays put.
            if (minIndex == maxIndex || (minIndex <= real && real <= maxIndex)) {
                t->SetLocalPosition(moved);
                UpdateItem(t, static_cast<int>(i));
            } else {
                allWithinRange = false;
            }
        } else if (mFirstTime) {
            UpdateItem(t, static_cast<int>(i));
        }
        if (cullContent) {
            float at = along(t->LocalPosition()) +
                       along({p->clipOffset().x, p->clipOffset().y, 0}) -
                       along(mTrans->LocalPosition());
            float lo = std::min(along(corners[0]), along(corners[2])) - size;
            float hi = std::max(along(corners[0]), along(corners[2])) + size;
            // A pressed line keeps its active state, so culling cannot switch it off in the middle
            // of a drag.
            if (!UICamera::IsPressed(&t->Owner())) t->Owner().SetActive(at > lo && at < hi);
        }
    }
    sv->restrictWithinPanel = !allWithinRange;
}

}  // namespace toolkit
