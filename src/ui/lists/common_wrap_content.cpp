/*
 * Lets a few child lines stand for a long list by moving those that leave the view to the other
 * end. The sort methods gather mChildren and lay them out one pitch apart; WrapContent, which
 * panel moves trigger once Start has hooked them up, shifts those lines and rebinds them through
 * onInitializeItem. RealIndexOf reads a line's data row from its position, so lines have to be
 * gathered and placed before they are wrapped or bound.
 */
#include "ui/lists/common_wrap_content.h"

#include <algorithm>
#include <cmath>

#include "engine/scene_object.h"
#include "engine/transform.h"
#include "toolkit/ui_camera.h"
#include "toolkit/ui_grid.h"
#include "toolkit/ui_panel.h"
#include "toolkit/ui_scroll_view.h"

namespace shell {

namespace {
float Along(const engine::Vector3& v, bool horizontal) {
    return horizontal ? v.x : v.y;
}
void SetAlong(engine::Vector3& v, bool horizontal, float value) {
    (horizontal ? v.x : v.y) = value;
}
}  // namespace

float CommonWrapContent::Pitch() const {
    // A pitch below one unit would divide by zero; such a list is laid out at one unit.
    return static_cast<float>(std::max(itemSize, 1));
}

void CommonWrapContent::Start() {
    // A content node made while its list could not load yet (disabled) finds its scroll view
    // here, so the list still wraps once it loads.
    if (!mScroll.Get()) CacheScrollView();
    if (toolkit::UIPanel* p = mPanel.Get(); p && mScroll.Get()) {
        // The panel keeps this callback, so it holds a handle and not a bare pointer: a move after
        // this component is gone does nothing.
        engine::Handle<CommonWrapContent> self(this);
        p->onClipMove = [self](toolkit::UIPanel* panel) {
            if (CommonWrapContent* w = self.Get()) w->OnMove(panel);
        };
    }
    // With this cleared, WrapContent rebinds only the lines it has moved.
    mFirstTime = false;
}

void CommonWrapContent::OnMove(toolkit::UIPanel*) {
    if (IsWrapContentWhenMove) WrapContent(true);
}

void CommonWrapContent::CollectChildren() {
    // Children being destroyed are left out, or they would take up a slot in the layout.
    mChildren.clear();
    for (engine::Transform* c : mTrans->Children())
        if (c->IsAlive() && !c->Owner().IsDestroying()) mChildren.push_back(c);
}

void CommonWrapContent::SortBasedOnScrollMovement(bool needUpdate) {
    if (!CacheScrollView()) return;
    CollectChildren();
    std::stable_sort(mChildren.begin(), mChildren.end(),
                     mHorizontal ? toolkit::UIGrid::SortHorizontal : toolkit::UIGrid::SortVertical);
    ResetChildPositions(needUpdate);
}

void CommonWrapContent::SortAlphabetically() {
    if (!CacheScrollView()) return;
    CollectChildren();
    std::stable_sort(mChildren.begin(), mChildren.end(), toolkit::UIGrid::SortByName);
    ResetChildPositions(true);
}

void CommonWrapContent::ResetChildPositions(bool needUpdate) {
    const float pitch = Pitch();
    for (std::size_t i = 0; i < mChildren.size(); ++i) {
        float at = static_cast<float>(i) * pitch;
        if (IsResetChildPositionsNegative) at = -at;
        engine::Vector3 pos{};
        SetAlong(pos, mHorizontal, at);
        mChildren[i]->SetLocalPosition(pos);
        if (needUpdate) UpdateItem(mChildren[i], static_cast<int>(i));
    }
}

void CommonWrapContent::ResetChildPositionsBottom(float totalSize) {
    const float pitch = Pitch();
    for (std::size_t i = 0; i < mChildren.size(); ++i)
        mChildren[i]->SetLocalPosition(
            {0, pitch * 0.5f + static_cast<float>(i) * pitch - totalSize, 0});
}

int CommonWrapContent::RealIndexOf(const engine::Transform& line) const {
    // Floor also settles half-pitch positions: -450 at pitch 100 gives -5. Lists laid out
    // downwards count 0, -1, -2.
    return static_cast<int>(std::floor(Along(line.LocalPosition(), mHorizontal) / Pitch()));
}

void CommonWrapContent::UpdateItem(engine::Transform* item, int index) {
    if (!onInitializeItem || !item || !item->IsAlive()) return;
    // Called through a copy, so the callback may replace onInitializeItem while it runs.
    auto f = onInitializeItem;
    f(&item->Owner(), index, RealIndexOf(*item));
}

void CommonWrapContent::UpdateAllItem() {
    // A copy: a binding may re-sort the lines.
    auto lines = mChildren;
    for (std::size_t i = 0; i < lines.size(); ++i) UpdateItem(lines[i], static_cast<int>(i));
}

void CommonWrapContent::WrapContent(bool updateItem) {
    toolkit::UIPanel* p = mPanel.Get();
    toolkit::UIScrollView* sv = mScroll.Get();
    if (!p || !sv || !mTrans) return;
    const float pitch = Pitch();
    // Half the length of all lines together, so a jump of twice this takes a line past the others
    // and keeps the spacing; a larger viewExtents widens the range.
    const float extents =
        std::max(pitch * static_cast<float>(mChildren.size()) * 0.5f, viewExtents);
    auto corners = p->worldCorners();
    // Brought into the lines' parent space, to compare directly with their local positions.
    for (auto& c : corners) c = mTrans->InverseTransformPoint(c);
    const float center = Along((corners[0] + corners[2]) * 0.5f, mHorizontal);
    bool allWithinRange = true;
    auto lines = mChildren;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        engine::Transform* t = lines[i];
        if (!t->IsAlive()) continue;
        engine::Vector3 pos = t->LocalPosition();
        const float start = Along(pos, mHorizontal);
        // One jump per move while scrolling; a view put far away at once (a rebuild that keeps
        // a deep scroll position) takes as many as bring the line back within range.
        float at = start;
        // Six lines at pitch 100 give extents of 300 (with viewExtents no larger): for a center of
        // -500, a line at 0 is 500 away, jumps to -600 and stops there, 100 off.
        for (float d = at - center; d < -extents || d > extents; d = at - center) {
            const float next = at + (d < 0 ? 2 : -2) * extents;
            const int real = static_cast<int>(std::nearbyint(next / pitch));
            // Equal limits mean no limits. Otherwise a jump beyond minIndex or maxIndex is
            // refused, and the line stays where it had got to.
            if (minIndex != maxIndex && (real < minIndex || real > maxIndex)) {
                allWithinRange = false;
                break;
            }
            at = next;
        }
        if (at != start) {
            SetAlong(pos, mHorizontal, at);
            t->SetLocalPosition(pos);
            if (updateItem) UpdateItem(t, static_cast<int>(i));
        } else if (updateItem && mFirstTime && std::abs(start - center) <= extents) {
            UpdateItem(t, static_cast<int>(i));
        }
        // Liveness is checked again because the binding just called may have destroyed the line.
        if (cullContent && t->IsAlive()) {
            engine::Vector2 co = p->clipOffset();
            float at = Along(t->LocalPosition(), mHorizontal) +
                       Along({co.x, co.y, 0}, mHorizontal) -
                       Along(mTrans->LocalPosition(), mHorizontal);
            float lo = Along(corners[0], mHorizontal) - pitch;
            float hi = Along(corners[2], mHorizontal) + pitch;
            // A pressed line keeps its state, so culling does not switch it off in the middle of a
            // touch.
            if (!toolkit::UICamera::IsPressed(&t->Owner()))
                t->Owner().SetActive(at > lo && at < hi);
        }
    }
    // The view is held within the panel only when some line was refused a jump, which happens near
    // an end of the list.
    sv->restrictWithinPanel = !allWithinRange;
}

}  // namespace shell
