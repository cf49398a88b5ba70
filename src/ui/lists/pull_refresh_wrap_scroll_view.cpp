/*
 * Decides on a refresh from how far the content's bounds lie outside the clipped area. Drag shows
 * LoadingNode by that distance during the pull, and RestrictWithinBounds starts the refresh before
 * it does the correcting move.
 */
#include "ui/lists/pull_refresh_wrap_scroll_view.h"

#include <cmath>
#include <exception>

#include "engine/log.h"
#include "engine/transform.h"
#include "toolkit/spring_panel.h"
#include "toolkit/ui_panel.h"

namespace shell {

bool PullRefreshWrapScrollView::Constraint(engine::Vector3& out) {
    toolkit::UIPanel* p = panel();
    if (!p) return false;
    // Wrapping and reloading move the lines, so the bounds are measured afresh.
    InvalidateBounds();
    const toolkit::UIBounds& b = bounds();
    out = p->CalculateConstrainOffset({b.min.x, b.min.y}, {b.max.x, b.max.y});
    return true;
}

bool PullRefreshWrapScrollView::RestrictWithinBounds(bool instant, bool horizontal, bool vertical) {
    engine::Vector3 constraint;
    if (!Constraint(constraint)) return false;
    if (!horizontal) constraint.x = 0;
    // A negative y means the content has to come back down. At −100 the refresh starts, at exactly
    // −80 it does not, and without vertical correction it is not considered.
    if (!vertical) {
        constraint.y = 0;
    } else if (constraint.y < -kPullDistance && !IsLoadingNew && IsLoadingEnabled) {
        // Set before the call so that a delegate which finishes at once can clear it again.
        IsLoadingNew = true;
        if (RefreshDelegate) {
            auto f = RefreshDelegate;
            try {
                f();
            } catch (const std::exception& e) {
                engine::Log::Error("PullRefreshWrapScrollView '" + Owner().Name() +
                                   "': RefreshDelegate failed: " + e.what());
            }
        }
    }
    // An offset of less than about 0.32 units is left alone.
    if (constraint.SqrMagnitude() <= 0.1f) return false;
    if (instant || dragEffect != DragEffect::MomentumAndSpring) {
        MoveRelative(constraint);
        if (std::fabs(constraint.x) > 0.01f) mMomentum.x = 0;
        if (std::fabs(constraint.y) > 0.01f) mMomentum.y = 0;
        if (std::fabs(constraint.z) > 0.01f) mMomentum.z = 0;
        mScroll = 0;
    } else {
        engine::Vector3 target = GetTransform().LocalPosition() + constraint;
        target.x = std::nearbyint(target.x);
        target.y = std::nearbyint(target.y);
        toolkit::SpringPanel::Begin(Owner(), target, 13)->strength = 8;
    }
    return true;
}

void PullRefreshWrapScrollView::Drag() {
    WrapScrollView::Drag();
    engine::SceneObject* node = LoadingNode.Get();
    if (!IsLoadingEnabled || !node) return;
    engine::Vector3 constraint;
    if (Constraint(constraint)) node->SetActive(constraint.y < -kPullDistance);
}

}  // namespace shell
