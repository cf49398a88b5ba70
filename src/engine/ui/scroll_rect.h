#pragma once
// A scrolling view of canvas UI: `content` moves inside `viewport` (the scroll rect's own
// rectangle when none) as the pointer drags it or the wheel turns, on the axes switched on.
//
// Movement at the edges:
//   Unrestricted  the content goes anywhere;
//   Elastic       it can be pulled past the edges (ever harder: an overshoot d shows as
//                 d × v / (v + |d|) for a view of length v) and springs back when released,
//                 critically damped, settling in about `elasticity` seconds;
//   Clamped       it stops at the edges.
// A content smaller than the view counts as the view's size around its pivot.
// Inertia: after a release the content keeps the drag's velocity, which keeps the fraction
// decelerationRate of itself per second (0.135: about an eighth) and stops below one unit per
// second. All of it runs on the unscaled clock in LateUpdate.
//
// normalizedPosition is (0, 0) with the content's bottom-left corner at the view's, (1, 1)
// with its top-right at the view's.

#include <functional>

#include "engine/behaviour.h"
#include "engine/class_description.h"
#include "engine/handle.h"
#include "engine/rect_transform.h"
#include "engine/ui/event_data.h"
#include "engine/vector2.h"

namespace engine {

class ScrollRect : public Behaviour,
                   public InitializePotentialDragHandler,
                   public BeginDragHandler,
                   public DragHandler,
                   public EndDragHandler,
                   public ScrollHandler {
  public:
    enum class MovementType { Unrestricted = 0, Elastic = 1, Clamped = 2 };

    Handle<RectTransform> content;
    Handle<RectTransform> viewport;
    bool horizontal = true;
    bool vertical = true;
    MovementType movementType = MovementType::Elastic;
    float elasticity = 0.1f;
    bool inertia = true;
    float decelerationRate = 0.135f;
    // Units the content moves per wheel notch.
    float scrollSensitivity = 1;
    // Called with normalizedPosition whenever the content moved.
    std::function<void(Vector2)> onValueChanged;

    Vector2 velocity() const { return velocity_; }
    void SetVelocity(Vector2 v) { velocity_ = v; }
    void StopMovement() { velocity_ = {}; }
    Vector2 normalizedPosition() const;
    void SetNormalizedPosition(Vector2 position);
    float horizontalNormalizedPosition() const { return normalizedPosition().x; }
    void SetHorizontalNormalizedPosition(float x);
    float verticalNormalizedPosition() const { return normalizedPosition().y; }
    void SetVerticalNormalizedPosition(float y);
    bool IsDragging() const { return dragging_; }

    void OnInitializePotentialDrag(PointerEventData& data) override;
    void OnBeginDrag(PointerEventData& data) override;
    void OnDrag(PointerEventData& data) override;
    void OnEndDrag(PointerEventData& data) override;
    void OnScroll(PointerEventData& data) override;

    void OnEnable() override;
    void LateUpdate() override;

    template <class D>
    static void Describe(D& d) {
        d.Name("ScrollRect").Base(kClass<Behaviour>);
        d.Field("content", &ScrollRect::content);
        d.Field("viewport", &ScrollRect::viewport);
        d.Field("horizontal", &ScrollRect::horizontal);
        d.Field("vertical", &ScrollRect::vertical);
        d.Field("movementType", &ScrollRect::movementType);
        d.Field("elasticity", &ScrollRect::elasticity);
        d.Field("inertia", &ScrollRect::inertia);
        d.Field("decelerationRate", &ScrollRect::decelerationRate);
        d.Field("scrollSensitivity", &ScrollRect::scrollSensitivity);
        d.Field("onValueChanged", &ScrollRect::onValueChanged, kScriptOnly);
        d.Property("velocity", &ScrollRect::velocity, &ScrollRect::SetVelocity, kScriptOnly);
        d.Property("normalizedPosition", &ScrollRect::normalizedPosition,
                   &ScrollRect::SetNormalizedPosition, kScriptOnly);
        d.Property("horizontalNormalizedPosition", &ScrollRect::horizontalNormalizedPosition,
                   &ScrollRect::SetHorizontalNormalizedPosition, kScriptOnly);
        d.Property("verticalNormalizedPosition", &ScrollRect::verticalNormalizedPosition,
                   &ScrollRect::SetVerticalNormalizedPosition, kScriptOnly);
    }

  private:
    struct Bounds2 {
        Vector2 min, max;
        Vector2 Size() const { return max - min; }
    };
    RectTransform* ViewRect() const;
    // Content and view rectangles in the view's space.
    bool UpdateBounds(Bounds2& view, Bounds2& contentBounds) const;
    // Moves the content to `value` (0..1) along one axis; `movable` is that axis's switch.
    void SetNormalizedPositionAlong(float Vector2::*axis, bool& movable, float value);
    // What brings the content (moved by delta) back within the edges, per enabled axis.
    Vector2 CalculateOffset(Vector2 delta) const;
    void SetContentAnchoredPosition(Vector2 position);
    void NotifyIfMoved();

    Vector2 velocity_;
    Vector2 pointerStartLocal_;
    Vector2 contentStart_;
    Vector2 previousPosition_;
    bool dragging_ = false;
    bool hasPrevious_ = false;
};

}  // namespace engine
