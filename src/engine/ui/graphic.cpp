/*
 * Builds a graphic's mesh and hands it to the canvas renderer on the same object, only when
 * something changed. Setters and OnEnable merely set dirty_; RebuildIfNeeded combines that flag
 * with a changed rectangle or MeshOutOfDate and calls Rebuild, which also records the state it
 * built from. Raycast is independent of the mesh and only asks the filters.
 */
#include "engine/ui/graphic.h"

#include "engine/material.h"
#include "engine/rect_transform.h"
#include "engine/scene_object.h"
#include "engine/ui/canvas.h"
#include "engine/ui/canvas_renderer.h"

namespace engine {

void Graphic::SetColor(const Color& c) {
    if (c == color_) return;
    color_ = c;
    SetVerticesDirty();
}

void Graphic::SetMaterial(Material* m) {
    material_ = Handle<Material>(m);
    SetMaterialDirty();
}

Texture2D* Graphic::mainTexture() const {
    Material* m = material();
    return m ? m->mainTexture() : nullptr;
}

Canvas* Graphic::canvas() const {
    // A disabled canvas is passed over and the search goes on above it.
    for (SceneObject* o = &Owner(); o; o = o->Parent())
        if (Canvas* c = o->GetComponent<Canvas>(); c && c->IsActiveAndEnabled()) return c;
    return nullptr;
}

CanvasRenderer* Graphic::canvasRenderer() const {
    return GetComponent<CanvasRenderer>();
}

RectTransform* Graphic::rectTransform() const {
    // Null when the object has a plain transform; callers here check for that.
    return dynamic_cast<RectTransform*>(&GetTransform());
}

void Graphic::SetVerticesDirty() {
    dirty_ = true;
}

void Graphic::SetMaterialDirty() {
    dirty_ = true;
}

void Graphic::SetAllDirty() {
    dirty_ = true;
}

void Graphic::Awake() {
    if (!GetComponent<CanvasRenderer>()) Owner().AddComponent<CanvasRenderer>();
}

void Graphic::OnEnable() {
    SetAllDirty();
}

void Graphic::OnDisable() {
    // Drops the drawn mesh; OnEnable marks the graphic dirty so that it is built again.
    if (CanvasRenderer* r = canvasRenderer()) r->Clear();
    depth_ = -1;
}

void Graphic::OnPopulateMesh(VertexHelper& vh) {
    // Cleared first, so an object without a rectangle ends up with an empty mesh.
    vh.Clear();
    RectTransform* rt = rectTransform();
    if (!rt) return;
    Rect r = rt->GetRect();
    UIVertex q[4];
    // Corners run bottom-left, top-left, top-right, bottom-right. For a rectangle from (0, 0) to
    // (100, 50), q[2] is (100, 50) with texture coordinates (1, 1).
    q[0] = {{r.XMin(), r.YMin(), 0}, color_, {0, 0}};
    q[1] = {{r.XMin(), r.YMax(), 0}, color_, {0, 1}};
    q[2] = {{r.XMax(), r.YMax(), 0}, color_, {1, 1}};
    q[3] = {{r.XMax(), r.YMin(), 0}, color_, {1, 0}};
    vh.AddUIVertexQuad(q);
}

void Graphic::Rebuild() {
    CanvasRenderer* r = canvasRenderer();
    if (!r) return;
    VertexHelper vh;
    OnPopulateMesh(vh);
    // Each effect receives the vertices as the one before left them.
    for (BaseMeshEffect* e : Owner().GetComponents<BaseMeshEffect>())
        if (e->IsActive()) e->ModifyMesh(vh);
    r->SetGeometry(vh);
    r->SetTexture(mainTexture());
    r->SetMaterial(material(), 0);
    // Reached only with a renderer; without one the graphic stays dirty and tries again on the
    // next call.
    dirty_ = false;
    builtTransform_ = GetTransform().ChangeCount();
    if (RectTransform* rt = rectTransform()) builtRect_ = rt->GetRect();
    ++rebuilds_;
}

bool Graphic::RebuildIfNeeded() {
    // The counter is a cheap first test, so rectangles are compared only after the transform
    // changed. A dirty graphic skips this, as Rebuild records both values anyway.
    if (!dirty_ && builtTransform_ != GetTransform().ChangeCount()) {
        // Moves leave the mesh as it is (it lies in local space); a new rectangle does not.
        builtTransform_ = GetTransform().ChangeCount();
        if (RectTransform* rt = rectTransform(); rt && !(rt->GetRect() == builtRect_))
            dirty_ = true;
    }
    if (!dirty_ && MeshOutOfDate()) dirty_ = true;
    if (!dirty_) return false;
    Rebuild();
    return true;
}

bool Graphic::Raycast(Vector2 screenPoint, EventCamera* eventCamera) const {
    // Starts at the graphic's own object, and a single refusing filter decides. The rectangle
    // itself is not tested here.
    for (SceneObject* o = &Owner(); o; o = o->Parent()) {
        bool stop = false;
        for (const auto& c : o->Components()) {
            if (!c->IsAlive()) continue;
            if (auto* b = dynamic_cast<Behaviour*>(c.get()); b && !b->IsActiveAndEnabled())
                continue;
            if (auto* f = dynamic_cast<CanvasRaycastFilter*>(c.get());
                f && !f->IsRaycastLocationValid(screenPoint, eventCamera))
                return false;
            // Filters above a canvas that sorts on its own do not reach into it.
            if (auto* cv = dynamic_cast<Canvas*>(c.get()); cv && cv->overrideSorting) stop = true;
        }
        // Checked after the inner loop, so all filters on the canvas's own object are still asked.
        if (stop) break;
    }
    return true;
}

Graphic* BaseMeshEffect::graphic() const {
    return GetComponent<Graphic>();
}

void BaseMeshEffect::OnEnable() {
    if (Graphic* g = graphic()) g->SetVerticesDirty();
}

void BaseMeshEffect::OnDisable() {
    // The next rebuild leaves out the disabled effect, which takes its changes off the mesh.
    if (Graphic* g = graphic()) g->SetVerticesDirty();
}

}  // namespace engine
