#pragma once
// The transform of a UI object: a rectangle placed in its parent's rectangle by anchors (as
// fractions of the parent's size), a pivot (a fraction of its own size) and an anchored
// position (the pivot's offset from the anchor point). sizeDelta is the size minus the size
// the anchors span, so with anchors together it is the plain size. The local position follows
// from these and the parent's rectangle.

#include "engine/rect.h"
#include "engine/transform.h"
#include "engine/vector2.h"

namespace engine {

class RectTransform : public Transform {
  public:
    enum class Axis { Horizontal = 0, Vertical = 1 };

    Vector2 AnchorMin() const { return anchorMin_; }
    void SetAnchorMin(Vector2 v) {
        anchorMin_ = v;
        MarkChanged();
    }
    Vector2 AnchorMax() const { return anchorMax_; }
    void SetAnchorMax(Vector2 v) {
        anchorMax_ = v;
        MarkChanged();
    }
    Vector2 Pivot() const { return pivot_; }
    void SetPivot(Vector2 v) {
        pivot_ = v;
        MarkChanged();
    }
    Vector2 AnchoredPosition() const { return anchoredPosition_; }
    void SetAnchoredPosition(Vector2 v) {
        anchoredPosition_ = v;
        MarkChanged();
    }
    Vector2 SizeDelta() const { return sizeDelta_; }
    void SetSizeDelta(Vector2 v) {
        sizeDelta_ = v;
        MarkChanged();
    }

    // The rectangle in local coordinates (the pivot at the origin).
    Rect GetRect() const;
    Vector2 Size() const;
    // Sets the size along one axis keeping the anchors (changes sizeDelta).
    void SetSizeWithCurrentAnchors(Axis axis, float size);

    Vector3 LocalPosition() const override;
    void SetLocalPosition(const Vector3& p) override;

  private:
    Rect ParentRect() const;
    // The anchor reference point (where anchoredPosition is measured from) in parent space.
    Vector2 AnchorReference() const;

    Vector2 anchorMin_{0.5f, 0.5f};
    Vector2 anchorMax_{0.5f, 0.5f};
    Vector2 pivot_{0.5f, 0.5f};
    Vector2 anchoredPosition_;
    Vector2 sizeDelta_{100, 100};
};

}  // namespace engine
