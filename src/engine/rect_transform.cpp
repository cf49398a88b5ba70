/*
 * Works out a UI rectangle's size and local position on demand from its anchors, pivot and
 * offsets. Each query reads the parent's rectangle, which recurses up through the RectTransform
 * ancestors. The setters go the other way and solve for the stored offset that gives the requested
 * result.
 */
#include "engine/rect_transform.h"

namespace engine {

Rect RectTransform::ParentRect() const {
    // Under any other kind of parent the anchors span nothing.
    if (auto* p = dynamic_cast<const RectTransform*>(Parent())) return p->GetRect();
    return {};
}

Vector2 RectTransform::Size() const {
    Rect pr = ParentRect();
    return Vector2::Scale(anchorMax_ - anchorMin_, pr.Size()) + sizeDelta_;
}

Rect RectTransform::GetRect() const {
    Vector2 s = Size();
    return {-pivot_.x * s.x, -pivot_.y * s.y, s.x, s.y};
}

Vector2 RectTransform::AnchorReference() const {
    Rect pr = ParentRect();
    Vector2 lo = pr.Position() + Vector2::Scale(anchorMin_, pr.Size());
    Vector2 hi = pr.Position() + Vector2::Scale(anchorMax_, pr.Size());
    return Vector2::Lerp(lo, hi, pivot_);
}

// With anchors 0 and 1 in a parent 200 wide, asking for 150 stores -50.
void RectTransform::SetSizeWithCurrentAnchors(Axis axis, float size) {
    Rect pr = ParentRect();
    Vector2 spanned = Vector2::Scale(anchorMax_ - anchorMin_, pr.Size());
    if (axis == Axis::Horizontal)
        sizeDelta_.x = size - spanned.x;
    else
        sizeDelta_.y = size - spanned.y;
    MarkChanged();
}

Vector3 RectTransform::LocalPosition() const {
    Vector2 p = AnchorReference() + anchoredPosition_;
    return {p.x, p.y, localPosition_.z};
}

void RectTransform::SetLocalPosition(const Vector3& p) {
    anchoredPosition_ = Vector2{p.x, p.y} - AnchorReference();
    localPosition_.z = p.z;
    MarkChanged();
}

}  // namespace engine
