/*
 * Turns the widgets below a panel into clipped draw calls, and answers questions about the panel's
 * clip area. UpdateSelf is the central step: it renews the screen clip, passes moved widgets to
 * the panel they now belong to, refills changed ones and maps their geometry to the screen.
 * FillDrawCalls then merges neighbours in depth order that share texture and material. Setters
 * mostly just raise flags for that step. A widget is held by one panel's list or waits among the
 * world's orphans, and enabling, disabling or moving shifts it between them.
 */
#include "toolkit/ui_panel.h"

#include <algorithm>
#include <cmath>

#include "engine/scene_object.h"
#include "engine/transform.h"
#include "engine/ui/ui_math.h"
#include "toolkit/spring_position.h"
#include "toolkit/toolkit_world.h"
#include "toolkit/ui_view.h"
#include "toolkit/ui_widget.h"

namespace toolkit {

namespace {

// std::clamp would pass NaN through, and since NaN differs from itself, SetAlpha would then see a
// change on every call.
float Clamp01(float v) {
    return std::isnan(v) ? 0.0f : std::clamp(v, 0.0f, 1.0f);
}

// A disabled region sets no limit, so the other one wins whole. With both enabled the rectangle is
// the common part, while softness comes from b, so the order of arguments matters. Spans of 0 to
// 100 and 60 to 160 give 60 to 100.
engine::ClipRegion Intersect(const engine::ClipRegion& a, const engine::ClipRegion& b) {
    if (!a.enabled) return b;
    if (!b.enabled) return a;
    engine::ClipRegion c = b;
    float x0 = std::max(a.rect.XMin(), b.rect.XMin());
    float y0 = std::max(a.rect.YMin(), b.rect.YMin());
    float x1 = std::min(a.rect.XMax(), b.rect.XMax());
    float y1 = std::min(a.rect.YMax(), b.rect.YMax());
    // Regions that do not meet give a size of zero but stay enabled: everything is clipped, rather
    // than nothing.
    c.rect = {x0, y0, std::max(0.0f, x1 - x0), std::max(0.0f, y1 - y0)};
    return c;
}

// Edges that merely touch count as overlapping, so a borderline widget is kept.
bool Overlaps(const engine::Rect& a, const engine::Rect& b) {
    return a.XMin() <= b.XMax() && b.XMin() <= a.XMax() && a.YMin() <= b.YMax() &&
           b.YMin() <= a.YMax();
}

}  // namespace

// Takes the corners of the enabled widgets under content, content's own included, into
// relativeTo's local space and boxes them there. Without such a widget the result stays invalid,
// which callers must check before using min and max.
UIBounds CalculateRelativeWidgetBounds(const engine::Transform& relativeTo,
                                       const engine::Transform& content) {
    UIBounds b;
    for (UIWidget* w : content.Owner().GetComponentsInChildren<UIWidget>()) {
        if (!w->IsActiveAndEnabled()) continue;
        for (const engine::Vector3& corner : w->worldCorners()) {
            engine::Vector3 p = relativeTo.InverseTransformPoint(corner);
            // The first corner starts the box, so the origin does not get into it.
            if (!b.valid) {
                b.min = b.max = p;
                b.valid = true;
                continue;
            }
            b.min = {std::min(b.min.x, p.x), std::min(b.min.y, p.y), std::min(b.min.z, p.z)};
            b.max = {std::max(b.max.x, p.x), std::max(b.max.y, p.y), std::max(b.max.z, p.z)};
        }
    }
    return b;
}

void UIPanel::SetAlpha(float a) {
    a = Clamp01(a);
    if (a == alpha_) return;
    alpha_ = a;
    // Every widget below bakes the panel's alpha into its colours.
    Owner().VisitHierarchy(true, [](const engine::SceneObject& o) {
        // Nested panels multiply this alpha into theirs through finalAlpha, so the whole hierarchy
        // is marked and not just widgets_.
        for (UIWidget* w : o.GetComponents<UIWidget>()) w->changed_ = true;
        return true;
    });
    SetDirty();
}

float UIPanel::finalAlpha() const {
    UIPanel* parent = parentPanel();
    // Multiplies up the chain of enabled panels: 0.5 inside a panel of 0.5 gives 0.25.
    return parent ? alpha_ * parent->finalAlpha() : alpha_;
}

void UIPanel::SetDepth(int d) {
    if (d == depth_) return;
    depth_ = d;
    SetDirty();
}

void UIPanel::SetClipping(UIDrawCall::Clipping c) {
    if (c == clipping_) return;
    clipping_ = c;
    InvalidateClipping();
}

void UIPanel::SetClipOffset(engine::Vector2 offset) {
    // Besides saving work, this ends the recursion when a handler sets the offset it was just told
    // about.
    if (offset == clipOffset_) return;
    clipOffset_ = offset;
    InvalidateClipping();
    // A copy: the handler may replace itself.
    OnClippingMoved handler = onClipMove;
    if (handler) handler(this);
}

void UIPanel::SetBaseClipRegion(engine::Vector4 region) {
    if (region == baseClipRegion_) return;
    baseClipRegion_ = region;
    InvalidateClipping();
}

void UIPanel::SetClipSoftness(engine::Vector2 softness) {
    if (softness == clipSoftness_) return;
    clipSoftness_ = softness;
    InvalidateClipping();
}

engine::Vector4 UIPanel::finalClipRegion() const {
    // The region is a centre (x, y) and a size (z, w); the offset moves only the centre.
    return {baseClipRegion_.x + clipOffset_.x, baseClipRegion_.y + clipOffset_.y, baseClipRegion_.z,
            baseClipRegion_.w};
}

bool UIPanel::hasCumulativeClipping() const {
    for (const UIPanel* p = this; p; p = p->parentPanel())
        if (p->hasClipping()) return true;
    return false;
}

engine::Vector2 UIPanel::GetViewSize() const {
    if (clipping_ != UIDrawCall::Clipping::None) {
        engine::Vector4 r = finalClipRegion();
        return {r.z, r.w};
    }
    return engine::CurrentScreenSize();
}

// localCorners and worldCorners each compute one case and call the other for the rest: an
// unclipped panel starts from the screen's corners in world space, a clipped one from its region
// in local space. Both must test clipping_ the same way, or they would call each other without
// end.
std::array<engine::Vector3, 4> UIPanel::localCorners() const {
    if (clipping_ == UIDrawCall::Clipping::None) {
        auto w = worldCorners();
        for (auto& p : w) p = GetTransform().InverseTransformPoint(p);
        return w;
    }
    engine::Vector4 r = finalClipRegion();
    float x0 = r.x - r.z / 2, x1 = r.x + r.z / 2, y0 = r.y - r.w / 2, y1 = r.y + r.w / 2;
    return {engine::Vector3{x0, y0, 0}, engine::Vector3{x0, y1, 0}, engine::Vector3{x1, y1, 0},
            engine::Vector3{x1, y0, 0}};
}

std::array<engine::Vector3, 4> UIPanel::worldCorners() const {
    if (clipping_ == UIDrawCall::Clipping::None) {
        UIView view = UIView::ForLayer(Owner().Layer());
        // The screen's corners are taken back into the world at the panel's own depth, so they lie
        // at the panel's distance from the view.
        float z = view.WorldToScreen(GetTransform().Position()).z;
        engine::Vector2 s = view.screen;
        return {view.ScreenToWorld({0, 0, z}), view.ScreenToWorld({0, s.y, z}),
                view.ScreenToWorld({s.x, s.y, z}), view.ScreenToWorld({s.x, 0, z})};
    }
    auto c = localCorners();
    for (auto& p : c) p = GetTransform().TransformPoint(p);
    return c;
}

// Returns the smallest move, axis by axis, that brings the content box into line with the clip
// area. For an area of -100 to 100, content from 50 to 120 is smaller and moves by -20 to lie
// inside; content from -80 to 170 is larger and moves by -20 to close the gap on the left.
engine::Vector3 UIPanel::CalculateConstrainOffset(engine::Vector2 min, engine::Vector2 max) const {
    engine::Vector4 r = finalClipRegion();
    engine::Vector2 lo{r.x - r.z / 2, r.y - r.w / 2};
    engine::Vector2 hi{r.x + r.z / 2, r.y + r.w / 2};
    // The area shrinks by the softness on each side, so constrained content comes to rest clear of
    // the soft edge.
    if (clipping_ == UIDrawCall::Clipping::SoftClip) {
        lo += clipSoftness_;
        hi -= clipSoftness_;
    }
    float off[2] = {0, 0};
    const float cmin[2] = {min.x, min.y}, cmax[2] = {max.x, max.y};
    const float amin[2] = {lo.x, lo.y}, amax[2] = {hi.x, hi.y};
    for (int a = 0; a < 2; ++a) {
        if (cmax[a] - cmin[a] > amax[a] - amin[a]) {
            // Larger than the area: it must cover it, no gap at either side.
            if (cmin[a] > amin[a])
                off[a] = amin[a] - cmin[a];
            else if (cmax[a] < amax[a])
                off[a] = amax[a] - cmax[a];
        } else {
            // Smaller: it must lie inside.
            if (cmin[a] < amin[a])
                off[a] = amin[a] - cmin[a];
            else if (cmax[a] > amax[a])
                off[a] = amax[a] - cmax[a];
        }
    }
    return {off[0], off[1], 0};
}

bool UIPanel::ConstrainTargetToBounds(engine::Transform& target, bool immediate) {
    UIBounds b = CalculateRelativeWidgetBounds(GetTransform(), target);
    if (!b.valid) return false;
    // Measured in the panel's space but added to the target's local position below, so the
    // target's parent is taken to share the panel's scale and rotation.
    engine::Vector3 offset = CalculateConstrainOffset({b.min.x, b.min.y}, {b.max.x, b.max.y});
    if (offset.SqrMagnitude() <= 0) return false;
    if (immediate) {
        target.SetLocalPosition(target.LocalPosition() + offset);
    } else {
        SpringPosition::Begin(target.Owner(), target.LocalPosition() + offset, 13);
    }
    // True means that a correction was needed; with the spring the target has only started to
    // move.
    return true;
}

bool UIPanel::IsVisible(const engine::Vector3& worldPos) const {
    if (clipping_ == UIDrawCall::Clipping::None ||
        clipping_ == UIDrawCall::Clipping::ConstrainButDontClip)
        return true;
    engine::Vector3 p = GetTransform().InverseTransformPoint(worldPos);
    engine::Vector4 r = finalClipRegion();
    return p.x >= r.x - r.z / 2 && p.x <= r.x + r.z / 2 && p.y >= r.y - r.w / 2 &&
           p.y <= r.y + r.w / 2;
}

// Compares the widget's box in panel space with the clip area. For a rotated widget that box is
// larger than the widget, so one just outside a corner may still count as visible. Only this
// panel's own area is tested, not its parents'.
bool UIPanel::IsVisible(const UIWidget& w) const {
    if (!hasClipping()) return true;
    auto corners = w.worldCorners();
    engine::Vector3 lo{1e30f, 1e30f, 0}, hi{-1e30f, -1e30f, 0};
    for (const auto& c : corners) {
        engine::Vector3 p = GetTransform().InverseTransformPoint(c);
        lo = {std::min(lo.x, p.x), std::min(lo.y, p.y), 0};
        hi = {std::max(hi.x, p.x), std::max(hi.y, p.y), 0};
    }
    engine::Vector4 r = finalClipRegion();
    return lo.x <= r.x + r.z / 2 && hi.x >= r.x - r.z / 2 && lo.y <= r.y + r.w / 2 &&
           hi.y >= r.y - r.w / 2;
}

UIPanel* UIPanel::parentPanel() const {
    // The search starts one object up, since Find would otherwise return this panel itself.
    engine::SceneObject* parent = Owner().Parent();
    return parent ? Find(parent->GetTransform()) : nullptr;
}

void UIPanel::Refresh() {
    for (UIWidget* w : widgets_) w->changed_ = true;
    SetDirty();
}

// The nearest enabled panel at or above the object; disabled ones are passed over, so their
// widgets go to the next panel up. Of several on one object the first enabled one is taken.
UIPanel* UIPanel::Find(const engine::Transform& t) {
    for (const engine::SceneObject* o = &t.Owner(); o; o = o->Parent())
        for (UIPanel* p : o->GetComponents<UIPanel>())
            if (p->IsActiveAndEnabled()) return p;
    return nullptr;
}

std::vector<UIPanel*> UIPanel::List() {
    ToolkitWorld* tw = ToolkitWorld::Current();
    if (!tw) return {};
    // Asking for the list also updates the panels, so this is more than a plain read.
    tw->UpdatePanels();
    return tw->panels;
}

void UIPanel::OnEnable() {
    ToolkitWorld& tw = ToolkitWorld::Of(*this);
    // A fresh number on each enable, so a panel that is switched off and on again counts as the
    // newest.
    enableOrder_ = tw.nextPanelOrder++;
    tw.AddPanel(this);
    InvalidateClipping();
    // Widgets below that another panel (or none) was drawing come here.
    for (UIWidget* w : Owner().GetComponentsInChildren<UIWidget>()) {
        if (!w->IsActiveAndEnabled() || w->panel_ == this) continue;
        // A widget below a nearer enabled panel stays with that panel.
        if (UIPanel::Find(w->GetTransform()) != this) continue;
        // It leaves its old list before AddWidget, which only appends here and would leave the
        // widget held twice.
        if (w->panel_) w->panel_->RemoveWidget(w);
        tw.RemoveOrphan(w);
        AddWidget(w);
    }
}

void UIPanel::OnDisable() {
    ToolkitWorld& tw = ToolkitWorld::Of(*this);
    tw.RemovePanel(this);
    // The list is copied and emptied first, so the widgets can be handed on one by one without
    // changing what the loop walks over. Disabled widgets end up with no panel and are not made
    // orphans.
    const auto widgets = widgets_;
    widgets_.clear();
    drawCalls_.clear();
    for (UIWidget* w : widgets) {
        w->SetPanel(nullptr);
        if (!w->IsActiveAndEnabled()) continue;
        if (UIPanel* p = UIPanel::Find(w->GetTransform()))
            p->AddWidget(w);
        else
            tw.AddOrphan(w);
    }
}

void UIPanel::LateUpdate() {
    ToolkitWorld::Of(*this).UpdatePanels();
}

void UIPanel::AddWidget(UIWidget* w) {
    if (w->panel_ == this) return;
    widgets_.push_back(w);
    w->SetPanel(this);
    w->orphan_ = false;
    // The widget was appended whatever its depth, so the list must be sorted before the next
    // batching.
    sortWidgets_ = true;
    rebuildCalls_ = true;
}

void UIPanel::RemoveWidget(UIWidget* w) {
    // Erasing keeps the order of the rest, so the calls are rebuilt but nothing needs sorting.
    std::erase(widgets_, w);
    // A widget that already belongs to another panel keeps that link.
    if (w->panel_ == this) w->SetPanel(nullptr);
    rebuildCalls_ = true;
}

engine::ClipRegion UIPanel::ScreenClip(const UIView& view) const {
    engine::ClipRegion c;
    if (hasClipping()) {
        engine::Vector4 r = finalClipRegion();
        const engine::Transform& t = GetTransform();
        // Boxes the four projected corners. The clip rectangle is aligned to the screen, so a
        // rotated panel clips to the box around its area.
        engine::Vector2 lo{1e30f, 1e30f}, hi{-1e30f, -1e30f};
        for (engine::Vector3 corner : {engine::Vector3{r.x - r.z / 2, r.y - r.w / 2, 0},
                                       engine::Vector3{r.x + r.z / 2, r.y + r.w / 2, 0},
                                       engine::Vector3{r.x - r.z / 2, r.y + r.w / 2, 0},
                                       engine::Vector3{r.x + r.z / 2, r.y - r.w / 2, 0}}) {
            engine::Vector3 s = view.WorldToScreen(t.TransformPoint(corner));
            lo = {std::min(lo.x, s.x), std::min(lo.y, s.y)};
            hi = {std::max(hi.x, s.x), std::max(hi.y, s.y)};
        }
        engine::Vector3 o = view.WorldToScreen(t.TransformPoint({0, 0, 0}));
        engine::Vector3 ux = view.WorldToScreen(t.TransformPoint({1, 0, 0}));
        engine::Vector3 uy = view.WorldToScreen(t.TransformPoint({0, 1, 0}));
        // Softness is set in local units, so each axis is scaled by the pixels one unit covers: a
        // softness of 10 at 1.5 pixels per unit becomes 15.
        float px = std::hypot(ux.x - o.x, ux.y - o.y);
        float py = std::hypot(uy.x - o.x, uy.y - o.y);
        c.enabled = true;
        c.rect = {lo.x, lo.y, hi.x - lo.x, hi.y - lo.y};
        c.softness = {clipSoftness_.x * px, clipSoftness_.y * py};
    }
    // Recurses through the parents, so the result is the part common to all clipping panels above.
    // This panel's region goes second to keep its own softness; if it does not clip, it takes over
    // the parent's region whole.
    if (UIPanel* parent = parentPanel(); parent && parent->hasCumulativeClipping())
        c = Intersect(parent->ScreenClip(view), c);
    return c;
}

void UIPanel::UpdateSelf() {
    UIView view = UIView::ForLayer(Owner().Layer());
    std::uint64_t stamp = view.Stamp();
    bool clipMoved = false;
    if (stamp != viewStamp_ || clipChanged_ || GetTransform().ChangeCount() != seenTransform_) {
        viewStamp_ = stamp;
        clipChanged_ = false;
        seenTransform_ = GetTransform().ChangeCount();
        engine::ClipRegion clip = ScreenClip(view);
        // Compared by value, so a change that leaves the region where it was does not cost a
        // rebuild of the calls.
        if (clip.enabled != screenClip_.enabled || !(clip.rect == screenClip_.rect) ||
            !(clip.softness == screenClip_.softness)) {
            screenClip_ = clip;
            clipMoved = true;
            rebuildCalls_ = true;
        }
    }
    // A copy: widgets that now belong to another panel leave the list.
    const auto widgets = widgets_;
    ToolkitWorld& tw = ToolkitWorld::Of(*this);
    for (UIWidget* w : widgets) {
        const engine::Transform& t = w->GetTransform();
        // A changed transform may mean a new parent, so the owning panel is looked up again before
        // anything is drawn from here.
        if (t.ChangeCount() != w->seenTransform_) {
            w->seenTransform_ = t.ChangeCount();
            if (UIPanel* p = Find(t); p != this) {
                RemoveWidget(w);
                if (p)
                    p->AddWidget(w);
                else
                    tw.AddOrphan(w);
                continue;
            }
            w->screenDirty_ = true;
        }
        if (w->changed_) {
            // Cleared before Fill, so a flag raised again while filling is kept for the next
            // update.
            w->changed_ = false;
            // With fillGeometry off, the geometry the widget wrote itself is left alone and only
            // mapped again.
            if (w->fillGeometry) w->Fill();
            w->screenDirty_ = true;
        }
        bool mapped = false;
        // The mapped vertices are kept until the geometry, the transform or the view changes; an
        // idle widget costs only these checks.
        if (w->screenDirty_ || w->screenMapping_ != stamp) {
            engine::Affine m = engine::Affine::LocalToWorld(t);
            const UIGeometry& g = w->geometry;
            // Geometry a widget wrote itself may have buffers of unequal length.
            std::size_t n = std::min({g.verts.size(), g.uvs.size(), g.cols.size()});
            w->screen_.resize(n);
            engine::Vector2 lo{1e30f, 1e30f}, hi{-1e30f, -1e30f};
            for (std::size_t i = 0; i < n; ++i) {
                engine::Vector3 s = view.WorldToScreen(m.MultiplyPoint(g.verts[i]));
                w->screen_[i] = {{s.x, s.y}, g.uvs[i], g.cols[i]};
                lo = {std::min(lo.x, s.x), std::min(lo.y, s.y)};
                hi = {std::max(hi.x, s.x), std::max(hi.y, s.y)};
            }
            // With no vertices this box is inside out; the visibility test below checks for an
            // empty list before it reads the bounds.
            w->screenBounds_ = {lo.x, lo.y, hi.x - lo.x, hi.y - lo.y};
            w->screenDirty_ = false;
            w->screenMapping_ = stamp;
            mapped = true;
            rebuildCalls_ = true;
        }
        if (mapped || clipMoved) {
            // Needed after either side moved, the widget or the clip. Empty widgets count as
            // visible here, and FillDrawCalls skips them.
            bool visible = !screenClip_.enabled || w->screen_.empty() ||
                           Overlaps(w->screenBounds_, screenClip_.rect);
            if (visible != w->visible_) {
                w->visible_ = visible;
                rebuildCalls_ = true;
            }
        }
    }
    // Sorted before the calls are built, since batching follows the list's order. Widgets of equal
    // depth keep the order they had.
    if (sortWidgets_) {
        std::stable_sort(
            widgets_.begin(), widgets_.end(),
            [](const UIWidget* a, const UIWidget* b) { return a->depth_ < b->depth_; });
        sortWidgets_ = false;
        rebuildCalls_ = true;
    }
    if (rebuildCalls_) FillDrawCalls();
}

void UIPanel::FillDrawCalls() {
    rebuildCalls_ = false;
    ++callRebuilds_;
    drawCalls_.clear();
    std::shared_ptr<UIDrawCall> cur;
    for (UIWidget* w : widgets_) {
        if (!w->IsActiveAndEnabled() || !w->visible_ || w->screen_.empty()) {
            // Drops the shared pointer, so a widget that is not drawn does not keep an old call
            // alive.
            w->drawCall_.reset();
            continue;
        }
        const engine::Texture2D* tex = w->mainTexture();
        const engine::Material* mat = w->material();
        // Only neighbours in depth order are merged: textures A, B, A make three calls, because
        // joining the two A's would draw one of them on the wrong side of B.
        if (!cur || cur->mainTexture != tex || cur->baseMaterial != mat) {
            cur = std::make_shared<UIDrawCall>();
            cur->mainTexture = tex;
            cur->baseMaterial = mat;
            cur->panel = this;
            cur->depthStart = w->depth_;
            cur->call.texture = tex;
            if (mat && mat->HasProperty("_Color")) cur->call.color = mat->color();
            // The clip is copied into each call, which is why UpdateSelf asks for a rebuild when
            // the clip moves.
            cur->call.clip = screenClip_;
            drawCalls_.push_back(cur);
        }
        // Indices count from the start of the call: after 8 vertices, the next quad becomes the
        // triangles 8, 9, 10 and 10, 11, 8.
        auto base = static_cast<std::uint32_t>(cur->call.vertices.size());
        cur->call.vertices.insert(cur->call.vertices.end(), w->screen_.begin(), w->screen_.end());
        // Vertices left over after the last full four are not drawn: 6 vertices give one quad.
        for (std::uint32_t q = 0; q + 3 < w->screen_.size(); q += 4) {
            for (std::uint32_t i : {0u, 1u, 2u, 2u, 3u, 0u})
                cur->call.indices.push_back(base + q + i);
        }
        cur->depthEnd = w->depth_;
        ++cur->widgetCount;
        w->drawCall_ = cur;
    }
}

}  // namespace toolkit
