#pragma once
// A toolkit scroll view: a clipping panel on the same object whose content (the widgets below)
// the pointer drags. Moving the content moves the panel's object and shifts its clip offset
// back, so the clip region stays put on the screen while the widgets scroll through it.
//
// movement: Horizontal, Vertical, Unrestricted (both axes) or Custom (the drag scaled by
// customMovement). dragEffect: None (stops with the pointer), Momentum (keeps moving after a
// release, the momentum decaying at dampenStrength per second), MomentumAndSpring (also pulled
// back with a spring when dragged past the edges; while dragged past them the content follows
// the pointer at half speed). With restrictWithinPanel the content stays within the clip
// region (after a release, or all the time without the spring effect).
//
// Momentum: each drag step adds its offset × momentumAmount / 35 per second of frame, blended
// 2:1 with what was there; a held pointer lets it decay. The wheel adds scrollWheelFactor per
// step, turned into momentum along the movement. All of it runs in LateUpdate on the unscaled
// clock.
//
// Notifications: onDragStarted when a drag begins, onDragFinished when it is released,
// onMomentumMove on every frame it moves by itself, onStoppedMoving once it has stopped.

#include <functional>

#include "engine/behaviour.h"
#include "engine/class_description.h"
#include "engine/ui/event_camera.h"
#include "engine/vector2.h"
#include "engine/vector3.h"
#include "toolkit/toolkit_math.h"
#include "toolkit/ui_event_receiver.h"
#include "toolkit/ui_widget.h"

namespace toolkit {

class UIPanel;

class UIScrollView : public engine::Behaviour, public UIEventReceiver {
  public:
    enum class Movement { Horizontal = 0, Vertical = 1, Unrestricted = 2, Custom = 3 };
    enum class DragEffect { None = 0, Momentum = 1, MomentumAndSpring = 2 };
    using OnDragNotification = std::function<void()>;

    // The momentum amount the blend above is scaled against.
    static constexpr float kReferenceMomentum = 35;

    Movement movement = Movement::Horizontal;
    DragEffect dragEffect = DragEffect::MomentumAndSpring;
    bool restrictWithinPanel = true;
    // Content that fits the view does not drag.
    bool disableDragIfFits = false;
    // The drag starts from where the pointer crossed the threshold (no jump).
    bool smoothDragStart = true;
    float scrollWheelFactor = 0.25f;
    float momentumAmount = 35;
    float dampenStrength = 9;
    engine::Vector2 customMovement{1, 0};
    Pivot contentPivot = Pivot::TopLeft;
    OnDragNotification onDragStarted;
    OnDragNotification onDragFinished;
    OnDragNotification onMomentumMove;
    OnDragNotification onStoppedMoving;

    UIPanel* panel() const;
    // The content's widget bounds in the scroll view's local space (recalculated when
    // invalidated, and at every press).
    const UIBounds& bounds();
    void InvalidateBounds() { calculatedBounds_ = false; }

    bool canMoveHorizontally() const;
    bool canMoveVertically() const;
    bool shouldMoveHorizontally();
    bool shouldMoveVertically();
    bool isDragging() const { return pressed_ && dragStarted_; }
    engine::Vector3 currentMomentum() const { return mMomentum; }
    void SetCurrentMomentum(engine::Vector3 m) { mMomentum = m; }

    // Brings the content back within the clip region (less its softness) on the given axes:
    // at once, or, with MomentumAndSpring and not instant, with a SpringPanel of strength 13
    // then 8. Returns whether it had to move. Derived views change the rule.
    bool RestrictWithinBounds(bool instant);
    virtual bool RestrictWithinBounds(bool instant, bool horizontal, bool vertical);
    void DisableSpring();
    // Scrolls to a place: x from 0 (left edge) to 1 (right), y from 0 (top) to 1 (bottom).
    void SetDragAmount(float x, float y, bool updateScrollbars);
    // Back to the content pivot's corner.
    void ResetPosition();
    void UpdatePosition();
    // Moves the content by a local offset (every drag step comes here).
    virtual void MoveRelative(engine::Vector3 relative);
    // Moves it by a world offset.
    void MoveAbsolute(engine::Vector3 absolute);
    // The pointer pressed (true) or released (false) the content.
    void Press(bool pressed);
    // A drag step of the current touch (UICamera::currentTouch).
    virtual void Drag();
    void Scroll(float delta);

    void OnPress(bool isPressed) override { Press(isPressed); }
    void OnDrag(engine::Vector2) override { Drag(); }
    void OnScroll(float delta) override { Scroll(delta); }

    void Awake() override;
    void OnEnable() override;
    void LateUpdate() override;

    template <class D>
    static void Describe(D& d) {
        d.Name("UIScrollView").Base(engine::kClass<engine::Behaviour>);
        d.Field("movement", &UIScrollView::movement);
        d.Field("dragEffect", &UIScrollView::dragEffect);
        d.Field("restrictWithinPanel", &UIScrollView::restrictWithinPanel);
        d.Field("disableDragIfFits", &UIScrollView::disableDragIfFits);
        d.Field("smoothDragStart", &UIScrollView::smoothDragStart);
        d.Field("scrollWheelFactor", &UIScrollView::scrollWheelFactor);
        d.Field("momentumAmount", &UIScrollView::momentumAmount);
        d.Field("dampenStrength", &UIScrollView::dampenStrength);
        d.Field("customMovement", &UIScrollView::customMovement);
        d.Field("contentPivot", &UIScrollView::contentPivot);
        d.Field("onDragStarted", &UIScrollView::onDragStarted, engine::kScriptOnly);
        d.Field("onDragFinished", &UIScrollView::onDragFinished, engine::kScriptOnly);
        d.Field("onMomentumMove", &UIScrollView::onMomentumMove, engine::kScriptOnly);
        d.Field("onStoppedMoving", &UIScrollView::onStoppedMoving, engine::kScriptOnly);
        d.Property("currentMomentum", &UIScrollView::currentMomentum,
                   &UIScrollView::SetCurrentMomentum, engine::kScriptOnly);
        d.Property("isDragging", &UIScrollView::isDragging);
        d.Property("canMoveHorizontally", &UIScrollView::canMoveHorizontally);
        d.Property("canMoveVertically", &UIScrollView::canMoveVertically);
    }

  protected:
    // The momentum (world units per second) and the wheel's pending amount; derived views
    // zero them when they stop the content themselves.
    engine::Vector3 mMomentum;
    float mScroll = 0;
    bool shouldMove();
    // The pointer's world position on the drag plane for the current touch.
    bool PointerOnPlane(engine::Vector3& world) const;

  private:
    void Notify(const OnDragNotification& n) {
        auto copy = n;
        if (copy) copy();
    }

    UIBounds bounds_;
    bool calculatedBounds_ = false;
    bool pressed_ = false;
    bool dragStarted_ = false;
    bool shouldMove_ = false;
    engine::Vector2 dragStartOffset_;
    engine::Vector3 lastPos_;
    engine::Plane plane_;
};

}  // namespace toolkit
