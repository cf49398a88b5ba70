/*
 * Scrolls content by moving the panel's transform and shifting its clip region the opposite way,
 * so the visible window stays put while the content slides. Press records a plane and a starting
 * point, Drag turns pointer travel into movement and momentum, and Scroll collects wheel steps;
 * LateUpdate then spends wheel and momentum until the content rests. shouldMove_ gates that
 * per-frame work and is raised by Press or Scroll. The content's bounds are cached, so code that
 * needs fresh ones clears calculatedBounds_ first.
 */
#include "toolkit/ui_scroll_view.h"

#include <cmath>

#include "engine/scene_object.h"
#include "engine/time.h"
#include "engine/transform.h"
#include "toolkit/spring_panel.h"
#include "toolkit/ui_camera.h"
#include "toolkit/ui_panel.h"
#include "toolkit/ui_view.h"

namespace toolkit {

namespace {

// Local units per second a wheel step (times scrollWheelFactor) sets going.
constexpr float kWheelSpeed = 2000;
// Below this speed (local units per second) momentum stops.
constexpr float kStopSpeed = 1;

// Ties go to the even neighbour under the default rounding mode: 2.5 gives 2 and 3.5 gives 4.
float RoundHalfEven(float v) {
    return std::nearbyint(v);
}

}  // namespace

UIPanel* UIScrollView::panel() const {
    return GetComponent<UIPanel>();
}

// Measured relative to the view's own transform, so scrolling does not make the cached box stale,
// but a change of content does. The result refers to the member itself: a later recalculation
// changes what an earlier caller still holds.
const UIBounds& UIScrollView::bounds() {
    if (!calculatedBounds_) {
        calculatedBounds_ = true;
        bounds_ = CalculateRelativeWidgetBounds(GetTransform(), GetTransform());
    }
    return bounds_;
}

bool UIScrollView::canMoveHorizontally() const {
    return movement == Movement::Horizontal || movement == Movement::Unrestricted ||
           (movement == Movement::Custom && customMovement.x != 0);
}

bool UIScrollView::canMoveVertically() const {
    return movement == Movement::Vertical || movement == Movement::Unrestricted ||
           (movement == Movement::Custom && customMovement.y != 0);
}

bool UIScrollView::shouldMoveHorizontally() {
    UIPanel* p = panel();
    if (!p) return false;
    float size = bounds().size().x;
    // The faded edges count as extra content on both sides: 300 units of content in a 300 wide
    // region with softness 4 gives 308 - 300 = 8, so it can move. Rounding ignores an excess of
    // half a unit or less.
    if (p->clipping() == UIDrawCall::Clipping::SoftClip) size += p->clipSoftness().x * 2;
    return std::nearbyint(size - p->finalClipRegion().z) > 0;
}

bool UIScrollView::shouldMoveVertically() {
    UIPanel* p = panel();
    if (!p) return false;
    float size = bounds().size().y;
    if (p->clipping() == UIDrawCall::Clipping::SoftClip) size += p->clipSoftness().y * 2;
    return std::nearbyint(size - p->finalClipRegion().w) > 0;
}

bool UIScrollView::shouldMove() {
    if (!disableDragIfFits) return true;
    UIPanel* p = panel();
    if (!p || p->clipping() == UIDrawCall::Clipping::None) return true;
    return (canMoveHorizontally() && shouldMoveHorizontally()) ||
           (canMoveVertically() && shouldMoveVertically());
}

bool UIScrollView::RestrictWithinBounds(bool instant) {
    return RestrictWithinBounds(instant, true, true);
}

// Brings the content back inside the clip region along the chosen axes. Returns true when a
// correction was needed, even if a spring has merely been started and the content is still
// outside. A squared distance up to 0.1, about 0.3 units, counts as being in place.
bool UIScrollView::RestrictWithinBounds(bool instant, bool horizontal, bool vertical) {
    UIPanel* p = panel();
    if (!p) return false;
    const UIBounds& b = bounds();
    if (!b.valid) return false;
    engine::Vector3 constraint =
        p->CalculateConstrainOffset({b.min.x, b.min.y}, {b.max.x, b.max.y});
    if (!horizontal) constraint.x = 0;
    if (!vertical) constraint.y = 0;
    if (constraint.SqrMagnitude() <= 0.1f) return false;
    if (!instant && dragEffect == DragEffect::MomentumAndSpring) {
        // The spring's target is a whole-unit position, so the content does not settle between
        // units.
        engine::Vector3 pos = GetTransform().LocalPosition() + constraint;
        pos.x = RoundHalfEven(pos.x);
        pos.y = RoundHalfEven(pos.y);
        SpringPanel::Begin(Owner(), pos, 13)->strength = 8;
    } else {
        MoveRelative(constraint);
        // Only the axis that was corrected loses its speed; a view stopped at its side edge can
        // keep gliding vertically.
        if (std::fabs(constraint.x) > 0.01f) mMomentum.x = 0;
        if (std::fabs(constraint.y) > 0.01f) mMomentum.y = 0;
        if (std::fabs(constraint.z) > 0.01f) mMomentum.z = 0;
        mScroll = 0;
    }
    return true;
}

void UIScrollView::DisableSpring() {
    if (SpringPanel* sp = GetComponent<SpringPanel>()) sp->SetEnabled(false);
}

// Places the view by fractions of its travel: x runs from 0 at the left to 1 at the right, y from
// 0 at the top to 1 at the bottom. With updateScrollbars the transform stays where it is and the
// clip offset alone changes.
void UIScrollView::SetDragAmount(float x, float y, bool updateScrollbars) {
    UIPanel* p = panel();
    if (!p) return;
    DisableSpring();
    const UIBounds& b = bounds();
    if (!b.valid || b.min.x == b.max.x || b.min.y == b.max.y) return;
    engine::Vector4 clip = p->finalClipRegion();
    float hx = clip.z / 2, hy = clip.w / 2;
    // The range of clip centres that keeps the view on the content. For bounds -500 to 500 and a
    // 300 wide region it is -350 to 350, widened to -354 and 354 by a softness of 4.
    float left = b.min.x + hx, right = b.max.x - hx;
    float bottom = b.min.y + hy, top = b.max.y - hy;
    if (p->clipping() == UIDrawCall::Clipping::SoftClip) {
        left -= p->clipSoftness().x;
        right += p->clipSoftness().x;
        bottom -= p->clipSoftness().y;
        top += p->clipSoftness().y;
    }
    float ox = left + (right - left) * x;
    float oy = top + (bottom - top) * y;
    // This must run before clip is overwritten below, since the move is the old centre minus the
    // new one. Setting the position first also means onClipMove, called by SetClipOffset, finds
    // the content already moved.
    if (!updateScrollbars) {
        engine::Vector3 pos = GetTransform().LocalPosition();
        if (canMoveHorizontally()) pos.x += clip.x - ox;
        if (canMoveVertically()) pos.y += clip.y - oy;
        GetTransform().SetLocalPosition(pos);
    }
    if (canMoveHorizontally()) clip.x = ox;
    if (canMoveVertically()) clip.y = oy;
    engine::Vector4 base = p->baseClipRegion();
    p->SetClipOffset({clip.x - base.x, clip.y - base.y});
}

void UIScrollView::ResetPosition() {
    if (!Owner().ActiveInHierarchy()) return;
    calculatedBounds_ = false;
    engine::Vector2 pv = GetPivotOffset(contentPivot);
    // Drag amounts count y from the top, so a pivot offset with y 1 becomes 0, the top of the
    // content.
    SetDragAmount(pv.x, 1 - pv.y, false);
}

void UIScrollView::UpdatePosition() {
    UIPanel* p = panel();
    if (!p || !Owner().ActiveInHierarchy()) return;
    // Where the view is now as drag amounts, kept over new bounds.
    const UIBounds& before = bounds();
    if (!before.valid) return;
    engine::Vector4 clip = p->finalClipRegion();
    // Inverts the placement: for content from -500 to 500 and a view of 300, a centre of 0 gives
    // (0 - 150 + 500) / 700 = 0.5. Content no larger than the view gives 0 instead of dividing by
    // zero or a negative span.
    auto amount = [](float lo, float hi, float view, float centre) {
        float span = (hi - lo) - view;
        return span > 0 ? (centre - view / 2 - lo) / span : 0.0f;
    };
    float x = amount(before.min.x, before.max.x, clip.z, clip.x);
    float y = 1 - amount(before.min.y, before.max.y, clip.w, clip.y);
    // Cleared after both amounts are taken, because `before` refers to the cached bounds that
    // SetDragAmount is about to replace.
    calculatedBounds_ = false;
    SetDragAmount(x, y, false);
}

// The step shared by dragging, momentum and instant correction. Position and clip offset change by
// opposite amounts: moving by (0, 10) from a clip offset of (0, 0) leaves it at (0, -10). Changing
// one without the other would carry the window along with the content.
void UIScrollView::MoveRelative(engine::Vector3 relative) {
    engine::Transform& t = GetTransform();
    t.SetLocalPosition(t.LocalPosition() + relative);
    if (UIPanel* p = panel()) {
        engine::Vector2 co = p->clipOffset();
        p->SetClipOffset({co.x - relative.x, co.y - relative.y});
    }
}

void UIScrollView::MoveAbsolute(engine::Vector3 absolute) {
    const engine::Transform& t = GetTransform();
    // Subtracting the transformed origin cancels the translation, leaving the displacement in
    // local units with rotation and scale applied.
    MoveRelative(t.InverseTransformPoint(absolute) - t.InverseTransformPoint({0, 0, 0}));
}

// Finds where the pointer's ray meets the plane fixed by Press. On false, with no current touch or
// a ray that misses, `world` is left unchanged.
bool UIScrollView::PointerOnPlane(engine::Vector3& world) const {
    UICamera::MouseOrTouch* touch = UICamera::currentTouch();
    if (!touch) return false;
    engine::Vector2 at = smoothDragStart ? touch->pos - dragStartOffset_ : touch->pos;
    UICamera* cam = UICamera::currentCamera();
    UIView view = cam ? cam->View() : UIView::ForLayer(Owner().Layer());
    engine::Ray ray = view.ScreenPointToRay(at);
    float distance = 0;
    if (!plane_.Raycast(ray, distance)) return false;
    world = ray.GetPoint(distance);
    return true;
}

void UIScrollView::Press(bool pressed) {
    if (pressed == pressed_) return;
    if (smoothDragStart && pressed) {
        dragStarted_ = false;
        dragStartOffset_ = {};
    }
    if (!IsActiveAndEnabled()) return;
    // The content may have changed since the last press, so it is measured again before deciding
    // whether it can move.
    calculatedBounds_ = false;
    shouldMove_ = shouldMove();
    if (!shouldMove_) return;
    pressed_ = pressed;
    if (pressed) {
        mMomentum = {};
        mScroll = 0;
        DisableSpring();
        const engine::Transform& t = GetTransform();
        // The plane passes through the view and faces along its local z axis, so pointer travel is
        // measured on the content's surface even when the panel is tilted.
        plane_ = engine::Plane{t.Rotation() * engine::Vector3{0, 0, -1}, t.Position()};
        PointerOnPlane(lastPos_);
        if (!smoothDragStart) {
            dragStarted_ = true;
            Notify(onDragStarted);
        }
        return;
    }
    UIPanel* p = panel();
    if (restrictWithinPanel && p && p->clipping() != UIDrawCall::Clipping::None)
        RestrictWithinBounds(dragEffect == DragEffect::None, canMoveHorizontally(),
                             canMoveVertically());
    if (dragStarted_) {
        dragStarted_ = false;
        Notify(onDragFinished);
    }
    if (!shouldMove_) Notify(onStoppedMoving);
}

void UIScrollView::Drag() {
    if (!pressed_ || !IsActiveAndEnabled() || !shouldMove_) return;
    UICamera::MouseOrTouch* touch = UICamera::currentTouch();
    if (!touch) return;
    touch->clickNotification = UICamera::ClickNotification::BasedOnDelta;
    if (smoothDragStart && !dragStarted_) {
        dragStarted_ = true;
        // Travel made before the drag began is subtracted from later pointer positions. It has to
        // be set before PointerOnPlane below, which reads it.
        dragStartOffset_ = touch->totalDelta;
        Notify(onDragStarted);
        // The plane point is where the drag starts, so the content does not jump.
        PointerOnPlane(lastPos_);
    }
    engine::Vector3 now;
    if (!PointerOnPlane(now)) return;
    const engine::Transform& t = GetTransform();
    // Both points go through the transform as it is now. lastPos_ is kept in world space because
    // the transform moves with the content between calls.
    engine::Vector3 offset = t.InverseTransformPoint(now) - t.InverseTransformPoint(lastPos_);
    lastPos_ = now;
    switch (movement) {
        case Movement::Horizontal:
            offset.y = offset.z = 0;
            break;
        case Movement::Vertical:
            offset.x = offset.z = 0;
            break;
        case Movement::Unrestricted:
            offset.z = 0;
            break;
        case Movement::Custom:
            offset = {offset.x * customMovement.x, offset.y * customMovement.y, 0};
            break;
    }
    if (dragEffect == DragEffect::None) {
        mMomentum = {};
    } else {
        double dt = engine::Time::UnscaledDeltaTime();
        // Turns the frame's travel into a speed: 5 units in 1/60 second is 300 per second before
        // momentumAmount scales it. A zero delta time is treated as 60 frames per second.
        float perSecond = static_cast<float>(dt > 0 ? 1.0 / dt : 60.0);
        engine::Vector3 push = offset * (perSecond * momentumAmount / kReferenceMomentum);
        // Blending in a third of the old speed evens out a single jerky frame.
        mMomentum = mMomentum * (1.0f / 3) + push * (2.0f / 3);
    }
    UIPanel* p = panel();
    if (dragEffect == DragEffect::MomentumAndSpring && p) {
        const UIBounds& b = bounds();
        engine::Vector3 c = p->CalculateConstrainOffset({b.min.x, b.min.y}, {b.max.x, b.max.y});
        if (c.Magnitude() > 1) {
            // Past the edge the content follows at half speed, as if held back.
            MoveRelative(offset * 0.5f);
            mMomentum = mMomentum * 0.5f;
        } else {
            MoveRelative(offset);
        }
    } else {
        MoveRelative(offset);
    }
    // Without the spring there is no give at the edge, so the content is put back within the same
    // call.
    if (restrictWithinPanel && p && p->clipping() != UIDrawCall::Clipping::None &&
        dragEffect != DragEffect::MomentumAndSpring)
        RestrictWithinBounds(true, canMoveHorizontally(), canMoveVertically());
}

void UIScrollView::Scroll(float delta) {
    if (!IsActiveAndEnabled() || scrollWheelFactor == 0) return;
    DisableSpring();
    shouldMove_ = shouldMove_ || shouldMove();
    // Reversing the wheel drops steps still waiting from the other direction, so the new direction
    // takes effect at once.
    if ((mScroll > 0) != (delta > 0)) mScroll = 0;
    mScroll += delta * scrollWheelFactor;
}

void UIScrollView::Awake() {
    if (!GetComponent<UIPanel>()) Owner().AddComponent<UIPanel>();
}

void UIScrollView::OnEnable() {
    calculatedBounds_ = false;
}

void UIScrollView::LateUpdate() {
    if (!shouldMove_) return;
    float dt = static_cast<float>(engine::Time::UnscaledDeltaTime());
    if (pressed_) {
        mScroll = 0;
        // Momentum fades while the pointer is held, so stopping before release does not fling the
        // content; Drag keeps renewing it during movement.
        mMomentum = mMomentum * SpringRemaining(dampenStrength, dt);
        return;
    }
    if (mScroll != 0) {
        // The wheel rolls the content up for a positive step, along the movement.
        engine::Vector3 along;
        switch (movement) {
            case Movement::Horizontal:
                along = {mScroll, 0, 0};
                break;
            case Movement::Vertical:
                along = {0, mScroll, 0};
                break;
            case Movement::Unrestricted:
                along = {mScroll, mScroll, 0};
                break;
            case Movement::Custom:
                along = {mScroll * customMovement.x, mScroll * customMovement.y, 0};
                break;
        }
        // Steps gathered since the last frame become speed once, then are cleared: a mScroll of
        // 0.1 changes the momentum by 200 units per second.
        mMomentum = mMomentum - along * kWheelSpeed;
        mScroll = 0;
    }
    if (mMomentum.Magnitude() >= kStopSpeed) {
        MoveRelative(DampenMomentum(mMomentum, dampenStrength, dt));
        UIPanel* p = panel();
        if (restrictWithinPanel && p && p->clipping() != UIDrawCall::Clipping::None)
            RestrictWithinBounds(false, canMoveHorizontally(), canMoveVertically());
        Notify(onMomentumMove);
        return;
    }
    mMomentum = {};
    // A running spring still moves the content, so the view is not reported as stopped while one
    // is enabled.
    if (SpringPanel* sp = GetComponent<SpringPanel>(); sp && sp->Enabled()) return;
    // Cleared before the callback, so a handler that starts scrolling again does not have its
    // request undone.
    shouldMove_ = false;
    Notify(onStoppedMoving);
}

}  // namespace toolkit
