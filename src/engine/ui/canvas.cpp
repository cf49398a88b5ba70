/*
 * Gathers the enabled canvases of a world into ordered drawing units and turns them into batched
 * draw calls. Enabling a canvas registers it with the shared CanvasDrawing service, which holds a
 * single draw source for all of them. An update places the root canvases, walks their hierarchies
 * to collect renderers, clips and raycast lists, then sorts the units and rebuilds graphics.
 * Drawing runs that update again before it maps the meshes to screen space. The root canvas
 * decides the camera for everything nested in it.
 */
#include "engine/ui/canvas.h"

#include <algorithm>
#include <cmath>

#include "engine/draw_list.h"
#include "engine/material.h"
#include "engine/object_lifecycle.h"
#include "engine/rect_transform.h"
#include "engine/runtime.h"
#include "engine/scene_object.h"
#include "engine/time.h"
#include "engine/ui/canvas_renderer.h"
#include "engine/ui/event_camera.h"
#include "engine/ui/graphic.h"
#include "engine/ui/graphic_raycaster.h"
#include "engine/ui/rect_mask_2d.h"
#include "engine/ui/ui_math.h"

namespace engine {

namespace {

// An outer region that is not enabled imposes no limit, so r is taken whole. Otherwise the overlap
// is kept: x 0 to 100 with 80 to 150 gives 80 to 100. Disjoint ranges such as 0 to 100 and 120 to
// 150 would give a width of -20, which is held at 0, so the region stays enabled but empty. The
// softness is that of the new rectangle.
ClipRegion Intersect(const ClipRegion& outer, const Rect& r, Vector2 softness) {
    ClipRegion c;
    c.enabled = true;
    c.softness = softness;
    if (!outer.enabled) {
        c.rect = r;
        return c;
    }
    float x0 = std::max(outer.rect.XMin(), r.XMin());
    float y0 = std::max(outer.rect.YMin(), r.YMin());
    float x1 = std::min(outer.rect.XMax(), r.XMax());
    float y1 = std::min(outer.rect.YMax(), r.YMax());
    c.rect = Rect{x0, y0, std::max(0.0f, x1 - x0), std::max(0.0f, y1 - y0)};
    return c;
}

// Two disabled regions count as equal whatever their rectangles hold, so leftover values don't
// split a batch.
bool SameClip(const ClipRegion& a, const ClipRegion& b) {
    return a.enabled == b.enabled && (!a.enabled || (a.rect == b.rect && a.softness == b.softness));
}

}  // namespace

// The world's canvases and the one draw source that draws them all in order.
class CanvasDrawing {
  public:
    // The registered callback captures this, so it must not outlive the object.
    ~CanvasDrawing() {
        if (runtime_ && source_) runtime_->Drawing().Remove(source_);
    }

    // Adding a canvas twice keeps its first place, which decides ties in sortingOrder. Without a
    // current runtime source_ stays 0, and the next Add tries again.
    void Add(Canvas* c) {
        if (std::find(canvases_.begin(), canvases_.end(), c) == canvases_.end())
            canvases_.push_back(c);
        if (!source_) {
            runtime_ = Runtime::Current();
            if (runtime_)
                source_ = runtime_->Drawing().Add(
                    DrawSources::kCanvas,
                    [this](DrawList& out, const DrawTarget& target) { Draw(out, target); });
        }
    }
    void Remove(Canvas* c) {
        std::erase(canvases_, c);
        // The units hold plain pointers to canvases and renderers, so they are dropped at once and
        // stay empty until the next update.
        units_.clear();
        if (canvases_.empty() && runtime_ && source_) {
            runtime_->Drawing().Remove(source_);
            source_ = 0;
        }
    }

    void UpdateOnce() {
        std::int64_t frame = Time::FrameCount();
        // Every enabled canvas calls this from its LateUpdate, but only the first call in a frame
        // does the work. The starting value -1 lets frame 0 through.
        if (frame == updatedFrame_) return;
        updatedFrame_ = frame;
        Update();
    }

    void Update() {
        units_.clear();
        // The lists are emptied in a pass of their own because walking one root also fills the
        // lists of canvases nested below it; clearing them during the walks could lose entries
        // just added.
        for (Canvas* c : canvases_) c->raycastGraphics_.clear();
        for (Canvas* c : canvases_) {
            if (!c->IsActiveAndEnabled() || !c->isRootCanvas()) continue;
            c->PlaceOnScreen();
            units_.push_back({c, {}});
            Canvas* raycaster = c->GetComponent<GraphicRaycaster>() ? c : nullptr;
            Walk(c->Owner(), units_.size() - 1, ClipRegion{}, raycaster);
        }
        // The sort must be stable: units with equal sortingOrder keep the order of the walk, which
        // is the order the roots were enabled, with nested units after their root's.
        std::stable_sort(units_.begin(), units_.end(), [](const Unit& a, const Unit& b) {
            return a.canvas->sortingOrder < b.canvas->sortingOrder;
        });
        for (std::size_t i = 0; i < units_.size(); ++i)
            units_[i].canvas->renderOrder_ = static_cast<int>(i);
        // A text built late in the walk may have grown a font's atlas under the texts built
        // before it: those build again, so the frame never draws stale glyph coordinates.
        for (int pass = 0; pass < 3; ++pass) {
            bool rebuilt = false;
            for (const Unit& u : units_)
                for (const Item& item : u.items)
                    if (item.graphic && item.graphic->IsAlive() && item.graphic->RebuildIfNeeded())
                        rebuilt = true;
            if (!rebuilt) break;
        }
    }

    void Draw(DrawList& out, const DrawTarget&) {
        Update();
        std::uint64_t frame = static_cast<std::uint64_t>(Time::FrameCount());
        for (const Unit& u : units_) {
            Canvas* root = u.canvas->rootCanvas();
            // Without a camera the mapping stamp stays 1; with one it is the frame number plus 2,
            // so it differs from frame to frame and, for frames from 0 up, never equals 1 or the
            // cache's initial 0.
            EventCamera* cam = root->eventCamera();
            // Through a camera the mapping may change without any transform changing.
            std::uint64_t mapping = cam ? frame + 2 : 1;
            // Batches don't reach across units: the first item of each unit opens a new draw call.
            DrawCall* last = nullptr;
            for (const Item& item : u.items) {
                CanvasRenderer* r = item.renderer;
                if (!r->IsAlive() || r->indices_.empty()) continue;
                const Transform& t = r->GetTransform();
                // The screen-space copy is reused while geometry, transform and mapping are all
                // unchanged. A renderer's version starts at 1 and its cached version at 0, so the
                // first draw fills the copy.
                if (r->cacheVersion_ != r->version_ || r->cacheTransform_ != t.ChangeCount() ||
                    r->cacheMapping_ != mapping) {
                    Affine m = Affine::LocalToWorld(t);
                    r->cache_.resize(r->vertices_.size());
                    for (std::size_t i = 0; i < r->vertices_.size(); ++i) {
                        const UIVertex& v = r->vertices_[i];
                        r->cache_[i] = {root->WorldToScreen(m.MultiplyPoint(v.position)), v.uv0,
                                        v.color};
                    }
                    r->cacheVersion_ = r->version_;
                    r->cacheTransform_ = t.ChangeCount();
                    r->cacheMapping_ = mapping;
                }
                // Texture and colour are read afresh on every draw and are not part of the cached
                // copy, so changing them needs no new geometry version.
                const Texture2D* tex = r->GetTexture();
                Color color = r->GetColor();
                if (Material* mat = r->GetMaterial(0)) {
                    Color mc = mat->HasProperty("_Color") ? mat->color() : Color::White();
                    color = {color.r * mc.r, color.g * mc.g, color.b * mc.b, color.a * mc.a};
                }
                // An item joins only the call just before it, never an earlier matching one,
                // because that would change what is drawn over what.
                if (!last || last->texture != tex || !(last->color == color) ||
                    !SameClip(last->clip, item.clip)) {
                    DrawCall call;
                    call.texture = tex;
                    call.color = color;
                    call.clip = item.clip;
                    last = &out.Add(std::move(call));
                }
                // Indices count from the start of each renderer's own vertices, so they are
                // shifted by what the call already holds: with 4 vertices present, index 2 becomes
                // 6.
                auto base = static_cast<std::uint32_t>(last->vertices.size());
                last->vertices.insert(last->vertices.end(), r->cache_.begin(), r->cache_.end());
                for (std::uint32_t i : r->indices_) last->indices.push_back(base + i);
            }
        }
    }

    const std::vector<Canvas*>& Canvases() const { return canvases_; }

  private:
    struct Item {
        CanvasRenderer* renderer;
        Graphic* graphic;  // the graphic on the renderer's object, if any
        ClipRegion clip;
    };
    // One stretch of the drawing order, belonging to a root canvas or to a nested one with
    // overrideSorting.
    struct Unit {
        Canvas* canvas;
        std::vector<Item> items;
    };

    // Visits a parent before its children. The clip, unit and raycaster are passed by value, so a
    // change made here reaches this object and its descendants but not its siblings. The unit is
    // an index rather than a reference because a nested canvas may grow units_ and move its
    // elements.
    void Walk(SceneObject& o, std::size_t unit, ClipRegion clip, Canvas* raycaster) {
        if (!o.IsAlive() || !o.ActiveInHierarchy()) return;
        Canvas* cv = o.GetComponent<Canvas>();
        if (cv && !cv->IsActiveAndEnabled()) cv = nullptr;
        // The canvas that opened the unit is met again at the start of its walk and must not open
        // a second one. A nested canvas without its own GraphicRaycaster leaves its graphics with
        // the raycaster inherited from above.
        if (cv && cv != units_[unit].canvas) {
            if (cv->overrideSorting) {
                units_.push_back({cv, {}});
                unit = units_.size() - 1;
            }
            if (o.GetComponent<GraphicRaycaster>()) raycaster = cv;
        }
        if (RectMask2D* m = o.GetComponent<RectMask2D>(); m && m->IsActiveAndEnabled())
            clip = Intersect(clip, m->ScreenRect(), m->softness);
        Graphic* g = o.GetComponent<Graphic>();
        if (g && !g->IsActiveAndEnabled()) g = nullptr;
        if (g) {
            g->RebuildIfNeeded();
            // The depth is read before the renderer's item is added, so it equals the index that
            // item takes: 3 when three items precede it.
            g->depth_ = static_cast<int>(units_[unit].items.size());
            g->raycastCanvas_ = Handle<Canvas>(raycaster);
            if (raycaster) raycaster->raycastGraphics_.emplace_back(g);
        }
        if (CanvasRenderer* r = o.GetComponent<CanvasRenderer>()) {
            r->depth_ = static_cast<int>(units_[unit].items.size());
            if (!r->cull) units_[unit].items.push_back({r, g, clip});
        }
        const Transform& t = o.GetTransform();
        for (std::size_t i = 0; i < t.ChildCount(); ++i)
            Walk(t.GetChild(i)->Owner(), unit, clip, raycaster);
    }

    std::vector<Canvas*> canvases_;
    std::vector<Unit> units_;
    Runtime* runtime_ = nullptr;
    DrawSources::Id source_ = 0;
    std::int64_t updatedFrame_ = -1;
};

void Canvas::SetScaleFactor(float scale) {
    // PlaceOnScreen divides by the factor, so zero must not get in; NaN fails the comparison and
    // infinity the finiteness test, and the old value stays.
    if (scale > 0 && std::isfinite(scale)) scaleFactor_ = scale;
}

bool Canvas::isRootCanvas() const {
    // The search starts at the parent, and a disabled canvas above doesn't count, so disabling an
    // outer canvas can turn a nested one into a root.
    for (SceneObject* o = Owner().Parent(); o; o = o->Parent())
        if (Canvas* c = o->GetComponent<Canvas>(); c && c->IsActiveAndEnabled()) return false;
    return true;
}

// Climbs to the very top instead of stopping at the first match, so the outermost enabled canvas
// wins; with none above, the canvas is its own root.
Canvas* Canvas::rootCanvas() const {
    const Canvas* root = this;
    for (SceneObject* o = Owner().Parent(); o; o = o->Parent())
        if (Canvas* c = o->GetComponent<Canvas>(); c && c->IsActiveAndEnabled()) root = c;
    return const_cast<Canvas*>(root);
}

EventCamera* Canvas::eventCamera() const {
    const Canvas* root = rootCanvas();
    // Mode and camera are both taken from the root, so those set on a nested canvas have no effect
    // here.
    if (root->renderMode == RenderMode::ScreenSpaceOverlay) return nullptr;
    return dynamic_cast<EventCamera*>(root->worldCamera.Get());
}

Vector2 Canvas::WorldToScreen(const Vector3& world) const {
    if (EventCamera* cam = eventCamera()) {
        Vector3 s = cam->WorldToScreenPoint(world);
        return {s.x, s.y};
    }
    return {world.x, world.y};
}

void Canvas::PlaceOnScreen() {
    if (renderMode == RenderMode::WorldSpace) return;
    auto* rt = dynamic_cast<RectTransform*>(&GetTransform());
    if (!rt) return;
    Vector2 screen = CurrentScreenSize();
    // The size is in canvas units: a 1920 by 1080 screen at scale factor 2 gives 960 by 540,
    // scaled by 2 and centred at (960, 540).
    Vector2 size = screen / scaleFactor_;
    Vector3 position{screen.x / 2, screen.y / 2, 0};
    Vector3 scale{scaleFactor_, scaleFactor_, scaleFactor_};
    if (EventCamera* cam = eventCamera()) {
        Vector3 centre = cam->ScreenToWorldPoint({screen.x / 2, screen.y / 2, planeDistance});
        Vector3 right = cam->ScreenToWorldPoint({screen.x, screen.y / 2, planeDistance});
        // Centre to right edge is half the visible width at planeDistance, so twice that over the
        // canvas width is the world length of one canvas unit: a half width of 8 and a size of 960
        // give 16 / 960, about 0.0167.
        float s = (right - centre).Magnitude() * 2 / size.x;
        position = centre;
        scale = {s, s, s};
    }
    // Only real changes touch the transform: every write marks the whole canvas as moved.
    if (!(rt->AnchorMin() == Vector2{0.5f, 0.5f})) rt->SetAnchorMin({0.5f, 0.5f});
    if (!(rt->AnchorMax() == Vector2{0.5f, 0.5f})) rt->SetAnchorMax({0.5f, 0.5f});
    if (!(rt->Pivot() == Vector2{0.5f, 0.5f})) rt->SetPivot({0.5f, 0.5f});
    if (!(rt->SizeDelta() == size)) rt->SetSizeDelta(size);
    if (!(rt->LocalScale() == scale)) rt->SetLocalScale(scale);
    if (!(rt->LocalRotation() == Quaternion::Identity()))
        rt->SetLocalRotation(Quaternion::Identity());
    if (!(rt->LocalPosition() == position)) rt->SetLocalPosition(position);
}

void Canvas::ForceUpdateCanvases() {
    // Calls Update rather than UpdateOnce, so changes made after this frame's update are picked up
    // too. Without a current runtime nothing happens.
    if (Runtime* rt = Runtime::Current()) rt->Lifecycle().Service<CanvasDrawing>().Update();
}

void Canvas::OnEnable() {
    Owner().Lifecycle().Service<CanvasDrawing>().Add(this);
}

void Canvas::OnDisable() {
    Owner().Lifecycle().Service<CanvasDrawing>().Remove(this);
    raycastGraphics_.clear();
    renderOrder_ = -1;
}

void Canvas::LateUpdate() {
    Owner().Lifecycle().Service<CanvasDrawing>().UpdateOnce();
}

}  // namespace engine
