/*
 * Moves a content rectangle under a view in response to drags, the wheel and scripted positions,
 * and lets it glide or spring afterwards. Pointer handlers place the content directly, while
 * LateUpdate runs the motion between them, measures the drag's velocity and reports movement. Both
 * rest on UpdateBounds, which expresses content and view in one space, and on CalculateOffset,
 * which turns those bounds into a correction. A drag has to begin with OnBeginDrag, since OnDrag
 * works from the start positions stored there.
 */
#include "engine/ui/scroll_rect.h"

#include <algorithm>
#include <cmath>

#include "engine/time.h"
#include "engine/ui/rect_transform_utility.h"

namespace engine {

namespace {

// Axis 0 is x and any other value is y, which lets the loops below treat both axes with the same
// code.
float Get(Vector2 v, int axis) {
    return axis == 0 ? v.x : v.y;
}
void Set(Vector2& v, int axis, float value) {
    (axis == 0 ? v.x : v.y) = value;
}

// How far an overshoot d shows while dragging, in a view of length `view`: almost d at first,
// never more than the view.
float Rubber(float d, float view) {
    // Also keeps the division below from becoming 0 / 0.
    if (view <= 0) return 0;
    // The sign of d survives: in a view of 300, d = 100 shows as 75 and d = -100 as -75.
    return d * view / (view + std::fabs(d));
}

}  // namespace

// Null when no viewport is set and the object's own transform is not a RectTransform; callers have
// to check.
RectTransform* ScrollRect::ViewRect() const {
    if (RectTransform* v = viewport.Get()) return v;
    return dynamic_cast<RectTransform*>(&GetTransform());
}

// On false both outputs are left as they were, so callers must not read them.
bool ScrollRect::UpdateBounds(Bounds2& view, Bounds2& bounds) const {
    RectTransform* v = ViewRect();
    RectTransform* c = content.Get();
    if (!v || !c) return false;
    Rect vr = v->GetRect();
    view = {{vr.XMin(), vr.YMin()}, {vr.XMax(), vr.YMax()}};
    Rect cr = c->GetRect();
    Vector2 lo{1e30f, 1e30f}, hi{-1e30f, -1e30f};
    for (Vector2 corner : {Vector2{cr.XMin(), cr.YMin()}, Vector2{cr.XMax(), cr.YMax()},
                           Vector2{cr.XMin(), cr.YMax()}, Vector2{cr.XMax(), cr.YMin()}}) {
        // All four corners go through world space, because under rotation any of them can become
        // the extreme one.
        Vector3 p = v->InverseTransformPoint(c->TransformPoint({corner.x, corner.y, 0}));
        lo = {std::min(lo.x, p.x), std::min(lo.y, p.y)};
        hi = {std::max(hi.x, p.x), std::max(hi.y, p.y)};
    }
    bounds = {lo, hi};
    // A content smaller than the view fills it around its pivot, so it rests in place.
    Vector2 pivot = c->Pivot();
    for (int a = 0; a < 2; ++a) {
        // With a view of 100, a content of 40 and pivot 0.5, extra is 60 and each side grows by
        // 30. The bounds therefore end up no smaller than the view.
        float extra = Get(view.Size(), a) - Get(bounds.Size(), a);
        if (extra > 0) {
            Set(bounds.min, a, Get(bounds.min, a) - extra * Get(pivot, a));
            Set(bounds.max, a, Get(bounds.max, a) + extra * (1 - Get(pivot, a)));
        }
    }
    return true;
}

// With a view of 0..100 and content of 0..300, a delta of 20 would leave a gap of 20 at the low
// end, so the offset is -20. As the bounds are at least as large as the view, a gap can open at
// only one end at a time.
Vector2 ScrollRect::CalculateOffset(Vector2 delta) const {
    Vector2 offset;
    if (movementType == MovementType::Unrestricted) return offset;
    Bounds2 view, b;
    if (!UpdateBounds(view, b)) return offset;
    const bool on[2] = {horizontal, vertical};
    for (int a = 0; a < 2; ++a) {
        if (!on[a]) continue;
        float lo = Get(b.min, a) + Get(delta, a);
        float hi = Get(b.max, a) + Get(delta, a);
        if (lo > Get(view.min, a))
            Set(offset, a, Get(view.min, a) - lo);
        else if (hi < Get(view.max, a))
            Set(offset, a, Get(view.max, a) - hi);
    }
    return offset;
}

// Axes that are switched off keep the content's current coordinate, whatever the caller asks for.
void ScrollRect::SetContentAnchoredPosition(Vector2 position) {
    RectTransform* c = content.Get();
    if (!c) return;
    Vector2 now = c->AnchoredPosition();
    if (!horizontal) position.x = now.x;
    if (!vertical) position.y = now.y;
    if (!(position == now)) c->SetAnchoredPosition(position);
}

Vector2 ScrollRect::normalizedPosition() const {
    Bounds2 view, b;
    if (!UpdateBounds(view, b)) return {};
    Vector2 out;
    for (int a = 0; a < 2; ++a) {
        float span = Get(b.Size(), a) - Get(view.Size(), a);
        // No room to scroll, as with any content smaller than the view, so the answer is one end
        // or the other instead of a division by zero.
        if (span <= 0) {
            Set(out, a, Get(view.min, a) > Get(b.min, a) ? 1.0f : 0.0f);
            continue;
        }
        // View 0..100 over content -50..250 has a span of 200 and gives 50 / 200 = 0.25.
        Set(out, a, (Get(view.min, a) - Get(b.min, a)) / span);
    }
    return out;
}

// The second call measures the bounds afresh, after the first has moved the content.
void ScrollRect::SetNormalizedPosition(Vector2 p) {
    SetHorizontalNormalizedPosition(p.x);
    SetVerticalNormalizedPosition(p.y);
}

void ScrollRect::SetHorizontalNormalizedPosition(float x) {
    SetNormalizedPositionAlong(&Vector2::x, horizontal, x);
}

void ScrollRect::SetVerticalNormalizedPosition(float y) {
    SetNormalizedPositionAlong(&Vector2::y, vertical, y);
}

void ScrollRect::SetNormalizedPositionAlong(float Vector2::*axis, bool& movable, float value) {
    Bounds2 view, b;
    RectTransform* c = content.Get();
    if (!c || !UpdateBounds(view, b)) return;
    const float span = b.Size().*axis - view.Size().*axis;
    // Where the content's low edge must land: value 0.25 with a span of 200 puts it 50 below the
    // view's. The value is not clamped, so one outside 0..1 lands past the edge.
    const float target = view.min.*axis - value * span;
    Vector2 pos = c->AnchoredPosition();
    pos.*axis += target - b.min.*axis;
    // Placed even along an axis the player cannot scroll.
    const bool was = movable;
    // `movable` refers to the member switch itself, so it has to be restored right after the move.
    movable = true;
    SetContentAnchoredPosition(pos);
    movable = was;
    // Otherwise leftover inertia would carry the content away from the place just set.
    velocity_.*axis = 0;
}

// A press stops a gliding content even if no drag follows.
void ScrollRect::OnInitializePotentialDrag(PointerEventData&) {
    velocity_ = {};
}

void ScrollRect::OnBeginDrag(PointerEventData& data) {
    RectTransform* v = ViewRect();
    RectTransform* c = content.Get();
    if (!IsActiveAndEnabled() || !v || !c) return;
    // Measured in the view's space, which stays still while the content moves under the pointer.
    RectTransformUtility::ScreenPointToLocalPointInRectangle(
        *v, data.position, data.pressEventCamera(), pointerStartLocal_);
    contentStart_ = c->AnchoredPosition();
    dragging_ = true;
}

void ScrollRect::OnDrag(PointerEventData& data) {
    RectTransform* v = ViewRect();
    RectTransform* c = content.Get();
    if (!dragging_ || !IsActiveAndEnabled() || !v || !c) return;
    Vector2 local;
    if (!RectTransformUtility::ScreenPointToLocalPointInRectangle(*v, data.position,
                                                                  data.pressEventCamera(), local))
        return;
    // Counted from the start of the drag, not from the last event, so the rubber band's shortening
    // does not build up from event to event.
    Vector2 position = contentStart_ + (local - pointerStartLocal_);
    if (!horizontal) position.x = c->AnchoredPosition().x;
    if (!vertical) position.y = c->AnchoredPosition().y;
    Vector2 offset = CalculateOffset(position - c->AnchoredPosition());
    position += offset;
    if (movementType == MovementType::Elastic) {
        Bounds2 view, b;
        // Cannot fail here, as both rectangles it needs were found above.
        UpdateBounds(view, b);
        // Back within the edges, then out again by the rubber band's share of the overshoot.
        for (int a = 0; a < 2; ++a)
            if (Get(offset, a) != 0)
                Set(position, a, Get(position, a) - Rubber(Get(offset, a), Get(view.Size(), a)));
    }
    SetContentAnchoredPosition(position);
}

// velocity_ stays as LateUpdate last measured it, and that is what the glide starts from.
void ScrollRect::OnEndDrag(PointerEventData&) {
    dragging_ = false;
}

void ScrollRect::OnScroll(PointerEventData& data) {
    RectTransform* c = content.Get();
    if (!IsActiveAndEnabled() || !c) return;
    Vector2 delta = data.scrollDelta;
    // The wheel turns vertically; a view that only scrolls sideways takes it sideways.
    delta.y = -delta.y;
    if (vertical && !horizontal) {
        if (std::fabs(delta.x) > std::fabs(delta.y)) delta.y = delta.x;
        delta.x = 0;
    }
    if (horizontal && !vertical) {
        if (std::fabs(delta.y) > std::fabs(delta.x)) delta.x = delta.y;
        delta.y = 0;
    }
    Vector2 position = c->AnchoredPosition() + delta * scrollSensitivity;
    // Only Clamped is corrected at once; an Elastic content may pass the edge and is sprung back
    // by LateUpdate.
    if (movementType == MovementType::Clamped)
        position += CalculateOffset(position - c->AnchoredPosition());
    SetContentAnchoredPosition(position);
}

// Forgetting the previous position keeps a move made while disabled from being reported or taken
// for drag velocity.
void ScrollRect::OnEnable() {
    hasPrevious_ = false;
    velocity_ = {};
}

void ScrollRect::LateUpdate() {
    RectTransform* c = content.Get();
    if (!c) return;
    float dt = static_cast<float>(Time::UnscaledDeltaTime());
    // No time has passed, so there is no motion to compute and the velocity below would divide by
    // zero.
    if (dt <= 0) {
        NotifyIfMoved();
        return;
    }
    Vector2 offset = CalculateOffset({});
    bool moving = velocity_.x != 0 || velocity_.y != 0;
    if (!dragging_ && (offset.x != 0 || offset.y != 0 || moving)) {
        Vector2 position = c->AnchoredPosition();
        for (int a = 0; a < 2; ++a) {
            float off = Get(offset, a);
            float v = Get(velocity_, a);
            if (movementType == MovementType::Elastic && off != 0) {
                // Critically damped spring towards the edge, exact for any frame length.
                float omega = 2.0f / std::max(elasticity, 0.001f);
                // x is the displacement from the edge. With elasticity 0.1 omega is 20, so x = 10
                // at rest becomes about 7.4 after 0.05 s, with v about -74.
                float x = -off;
                float e = std::exp(-omega * dt);
                float tmp = (v + omega * x) * dt;
                float nx = (x + tmp) * e;
                v = (v - omega * tmp) * e;
                // The exponential never quite reaches zero, so the spring is ended by hand once it
                // is close and slow.
                if (std::fabs(nx) < 0.01f && std::fabs(v) < 1) {
                    nx = 0;
                    v = 0;
                }
                Set(position, a, Get(position, a) + off + nx);
            } else if (inertia) {
                // Raising to dt makes the decay independent of frame rate: at 0.135, a speed of
                // 1000 is about 367 after half a second, in one step or in many.
                v *= std::pow(std::clamp(decelerationRate, 0.0f, 1.0f), dt);
                if (std::fabs(v) < 1) v = 0;
                Set(position, a, Get(position, a) + v * dt);
            } else {
                v = 0;
            }
            Set(velocity_, a, v);
        }
        if (movementType == MovementType::Clamped)
            position += CalculateOffset(position - c->AnchoredPosition());
        SetContentAnchoredPosition(position);
    }
    if (dragging_ && inertia && hasPrevious_) {
        Vector2 now = (c->AnchoredPosition() - previousPosition_) / dt;
        // Smooths out jerky frames: at dt = 0.02 the velocity moves a fifth of the way to the new
        // measurement, and from 0.1 s up it takes it whole.
        float k = std::min(1.0f, dt * 10);
        velocity_ = velocity_ + (now - velocity_) * k;
    }
    // Has to come last, since it overwrites the previous position that the velocity is measured
    // from.
    NotifyIfMoved();
}

void ScrollRect::NotifyIfMoved() {
    RectTransform* c = content.Get();
    if (!c) return;
    Vector2 now = c->AnchoredPosition();
    bool moved = hasPrevious_ && !(now == previousPosition_);
    // Stored before the callback runs, so a move made inside the callback is noticed by the next
    // call.
    previousPosition_ = now;
    hasPrevious_ = true;
    if (moved && onValueChanged) onValueChanged(normalizedPosition());
}

}  // namespace engine
