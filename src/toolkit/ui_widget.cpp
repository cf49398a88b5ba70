/*
 * Holds a widget's colour, size, pivot and depth, and builds its geometry on demand. Setters drop
 * values that change nothing; the others flag the widget as changed and its panel as dirty, and
 * Fill rebuilds the buffers through OnFill. The pivot and size together give drawingDimensions,
 * from which the corners and the collider are derived. Enabling registers the widget with a panel,
 * or as an orphan when none is found.
 */
#include "toolkit/ui_widget.h"

#include <algorithm>
#include <cmath>

#include "engine/material.h"
#include "engine/scene_object.h"
#include "engine/texture2d.h"
#include "engine/transform.h"
#include "toolkit/box_collider.h"
#include "toolkit/toolkit_world.h"
#include "toolkit/ui_panel.h"

namespace toolkit {

namespace {
// NaN needs its own case: std::clamp would let it through, and as it never equals itself the
// setters' no-change tests would fail on every call.
float Clamp01(float v) {
    return std::isnan(v) ? 0.0f : std::clamp(v, 0.0f, 1.0f);
}
}  // namespace

// The pivot's place as a fraction of the size, from the bottom-left corner. A value outside the
// enum counts as the centre.
engine::Vector2 GetPivotOffset(Pivot pivot) {
    switch (pivot) {
        case Pivot::TopLeft:
            return {0, 1};
        case Pivot::Top:
            return {0.5f, 1};
        case Pivot::TopRight:
            return {1, 1};
        case Pivot::Left:
            return {0, 0.5f};
        case Pivot::Center:
            return {0.5f, 0.5f};
        case Pivot::Right:
            return {1, 0.5f};
        case Pivot::BottomLeft:
            return {0, 0};
        case Pivot::Bottom:
            return {0.5f, 0};
        case Pivot::BottomRight:
            return {1, 0};
    }
    return {0.5f, 0.5f};
}

UIWidget::UIWidget() = default;

void UIWidget::SetColor(const engine::Color& color) {
    engine::Color c = color;
    c.a = Clamp01(color.a);
    // Compared after clamping, so setting alpha 2 on an opaque widget of the same colour changes
    // nothing.
    if (c == color_) return;
    bool alphaChanged = c.a != color_.a;
    color_ = c;
    if (alphaChanged)
        MarkAlphaChanged();
    else
        MarkAsChanged();
}

void UIWidget::SetAlpha(float alpha) {
    float a = Clamp01(alpha);
    if (a == color_.a) return;
    color_.a = a;
    MarkAlphaChanged();
}

// Multiplies by the nearest enabled widget or panel above, which recursively brings in its own
// ancestors, so the search stops at the first one found. Alpha 0.5 under a parent whose final
// alpha is 0.5 gives 0.25.
float UIWidget::finalAlpha() const {
    for (engine::SceneObject* o = Owner().Parent(); o; o = o->Parent()) {
        for (const auto& c : o->Components()) {
            if (!c->IsAlive()) continue;
            if (auto* w = dynamic_cast<UIWidget*>(c.get()); w && w->IsActiveAndEnabled())
                return color_.a * w->finalAlpha();
            if (auto* p = dynamic_cast<UIPanel*>(c.get()); p && p->IsActiveAndEnabled())
                return color_.a * p->finalAlpha();
        }
    }
    return color_.a;
}

engine::Color UIWidget::drawingColor() const {
    engine::Color c = color_;
    c.a = finalAlpha();
    return c;
}

// Widgets below multiply this alpha into theirs through finalAlpha, so they need new colours too;
// MarkAsChanged flags this widget alone.
void UIWidget::MarkAlphaChanged() {
    Owner().VisitHierarchy(true, [](const engine::SceneObject& o) {
        for (UIWidget* w : o.GetComponents<UIWidget>()) w->changed_ = true;
        return true;
    });
    if (panel_) panel_->SetDirty();
}

void UIWidget::MarkAsChanged() {
    changed_ = true;
    if (panel_) panel_->SetDirty();
}

void UIWidget::SetWidth(int w) {
    SetDimensions(w, height_);
}

void UIWidget::SetHeight(int h) {
    SetDimensions(width_, h);
}

void UIWidget::SetDimensions(int w, int h) {
    w = std::max(w, minWidth());
    h = std::max(h, minHeight());
    if (w == width_ && h == height_) return;
    width_ = w;
    height_ = h;
    if (autoResize_) ResizeCollider();
    MarkAsChanged();
}

void UIWidget::SetPivot(Pivot p) {
    if (p == pivot_) return;
    // The rectangle stays where it is: the transform moves by the change of the pivot's spot.
    engine::Vector2 before = pivotOffset();
    pivot_ = p;
    engine::Vector2 after = pivotOffset();
    engine::Transform& t = GetTransform();
    // For a 100 by 40 widget, Center to TopLeft gives (-50, 20). That is in the widget's own
    // space, so it is scaled and then rotated before being added to the local position.
    engine::Vector3 shift{(after.x - before.x) * static_cast<float>(width_),
                          (after.y - before.y) * static_cast<float>(height_), 0};
    engine::Vector3 s = t.LocalScale();
    engine::Vector3 moved = t.LocalRotation() * engine::Vector3::Scale(s, shift);
    t.SetLocalPosition(t.LocalPosition() + moved);
    if (autoResize_) ResizeCollider();
    MarkAsChanged();
}

// Leaves the transform alone, so unlike SetPivot the rectangle shifts around it.
void UIWidget::SetRawPivot(Pivot p) {
    if (p == pivot_) return;
    pivot_ = p;
    if (autoResize_) ResizeCollider();
    MarkAsChanged();
}

void UIWidget::SetDepth(int d) {
    if (d == depth_) return;
    depth_ = d;
    if (panel_) {
        // Depth alters the drawing order, not the geometry, so the panel is asked to sort and the
        // widget is not marked changed.
        panel_->sortWidgets_ = true;
        panel_->SetDirty();
    }
}

int UIWidget::raycastDepth() const {
    UIPanel* p = panel_ ? panel_ : UIPanel::Find(GetTransform());
    // The panel's depth outweighs the widget's: depth 5 in a panel of depth 2 gives 2005. This
    // ranking holds while widget depths within a panel span less than 1000.
    return p ? depth_ + p->depth() * 1000 : depth_;
}

void UIWidget::SetAutoResizeBoxCollider(bool on) {
    autoResize_ = on;
    if (on) ResizeCollider();
}

void UIWidget::ResizeCollider() {
    BoxCollider* box = GetComponent<BoxCollider>();
    if (!box) return;
    engine::Vector4 d = drawingDimensions();
    // Only x and y follow the rectangle; the centre's z is kept as set on the collider.
    box->center = {(d.x + d.z) / 2, (d.y + d.w) / 2, box->center.z};
    box->size = {d.z - d.x, d.w - d.y, 0};
}

engine::Vector4 UIWidget::drawingDimensions() const {
    engine::Vector2 po = pivotOffset();
    float w = static_cast<float>(width_), h = static_cast<float>(height_);
    // The pivot is the local origin. A 100 by 40 widget with a TopLeft pivot spans x 0 to 100 and
    // y -40 to 0, returned as left, bottom, right, top.
    float x0 = -po.x * w, y0 = -po.y * h;
    return {x0, y0, x0 + w, y0 + h};
}

std::array<engine::Vector3, 4> UIWidget::localCorners() const {
    engine::Vector4 d = drawingDimensions();
    // Clockwise from the bottom-left: bottom-left, top-left, top-right, bottom-right.
    return {engine::Vector3{d.x, d.y, 0}, engine::Vector3{d.x, d.w, 0},
            engine::Vector3{d.z, d.w, 0}, engine::Vector3{d.z, d.y, 0}};
}

std::array<engine::Vector3, 4> UIWidget::worldCorners() const {
    auto c = localCorners();
    for (auto& p : c) p = GetTransform().TransformPoint(p);
    return c;
}

void UIWidget::SetMaterial(engine::Material* m) {
    material_ = engine::Handle<engine::Material>(m);
    MarkAsChanged();
}

engine::Texture2D* UIWidget::mainTexture() const {
    engine::Material* m = material();
    return m ? m->mainTexture() : nullptr;
}

void UIWidget::Fill() {
    geometry.Clear();
    int offset = static_cast<int>(geometry.verts.size());
    OnFill(geometry.verts, geometry.uvs, geometry.cols);
    // Buffers of unequal length would index past each other; the shortest wins.
    std::size_t n = std::min({geometry.verts.size(), geometry.uvs.size(), geometry.cols.size()});
    // Vertices come in fours, one quad each, so a partial quad is dropped: sizes 10, 9 and 11 end
    // up as 8. This happens before onPostFill, whose own changes are not trimmed.
    n -= n % 4;
    geometry.verts.resize(n);
    geometry.uvs.resize(n);
    geometry.cols.resize(n);
    if (onPostFill) onPostFill(this, offset, geometry.verts, geometry.uvs, geometry.cols);
    ++fills_;
}

void UIWidget::SetPanel(UIPanel* p) {
    panel_ = p;
    // The draw call belonged to the former panel, so it must not outlive the move.
    drawCall_.reset();
    screenDirty_ = true;
}

void UIWidget::OnEnable() {
    changed_ = true;
    screenDirty_ = true;
    if (UIPanel* p = UIPanel::Find(GetTransform()))
        p->AddWidget(this);
    else
        ToolkitWorld::Of(*this).AddOrphan(this);
    if (autoResize_) ResizeCollider();
}

void UIWidget::OnDisable() {
    if (panel_) panel_->RemoveWidget(this);
    // Runs whether or not there is a panel, since OnEnable may have listed the widget as an
    // orphan.
    ToolkitWorld::Of(*this).RemoveOrphan(this);
    visible_ = false;
}

}  // namespace toolkit
