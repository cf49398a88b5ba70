/*
 * Turns a camera's settings and its object's transform into matrices, and those into point
 * conversions, rays, a sorted draw list and, on request, a picture. The conversions work from the
 * present settings on each call, while Cull stores the view it used and the items it sorted.
 * DepthOf reads that stored view, so it answers for the last culling pass even if the camera has
 * moved since. Render culls again before drawing, which also tells the listeners again. Enabling
 * and disabling keep the render system's camera list current, and the static lookups search that
 * list.
 */
#include "engine/camera.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "engine/app.h"
#include "engine/bounds.h"
#include "engine/raster/rasterizer.h"
#include "engine/render_hooks.h"
#include "engine/render_system.h"
#include "engine/renderer.h"
#include "engine/scene_object.h"

namespace engine {

namespace {

// The screen a camera without a target texture draws into.
Vector2 ScreenSize() {
    // Without a current app a default Screen supplies the size, so the conversions still have
    // pixels to work with.
    if (App* app = App::Current())
        return {static_cast<float>(app->Screen().Width()),
                static_cast<float>(app->Screen().Height())};
    const Screen fallback;
    return {static_cast<float>(fallback.Width()), static_cast<float>(fallback.Height())};
}

}  // namespace

Camera::Camera() {
    SetStepped(false);
}

Camera::~Camera() = default;

void Camera::OnEnable() {
    if (RenderSystem* s = RenderSystem::Current()) s->Add(*this);
}

void Camera::OnDisable() {
    if (RenderSystem* s = RenderSystem::Current()) s->Remove(*this);
}

Rect Camera::PixelRect() const {
    Vector2 size = ScreenSize();
    if (Texture2D* t = targetTexture.Get())
        size = {static_cast<float>(t->Width()), static_cast<float>(t->Height())};
    // Both edges are clamped, not the width, so a rect hanging off the screen is cut rather than
    // shifted: x -0.25 with width 1 on 800 pixels covers 0 to 600.
    const float x0 = std::clamp(rect.x, 0.0f, 1.0f), y0 = std::clamp(rect.y, 0.0f, 1.0f);
    const float x1 = std::clamp(rect.x + rect.width, 0.0f, 1.0f);
    const float y1 = std::clamp(rect.y + rect.height, 0.0f, 1.0f);
    return {x0 * size.x, y0 * size.y, (x1 - x0) * size.x, (y1 - y0) * size.y};
}

int Camera::PixelWidth() const {
    return static_cast<int>(std::lround(PixelRect().width));
}

int Camera::PixelHeight() const {
    return static_cast<int>(std::lround(PixelRect().height));
}

float Camera::Aspect() const {
    const Rect r = PixelRect();
    // A rect without height counts as square, which keeps a division by zero out of the
    // projection.
    return r.height > 0 ? r.width / r.height : 1.0f;
}

Matrix4x4 Camera::CameraToWorldMatrix() const {
    // The transform's scale is left out, so a scaled object does not stretch the view and depths
    // stay in world units. The flip stands on the right because it must reach the point before the
    // rotation does.
    const Transform& t = GetTransform();
    // The camera's own space looks down -z; its transform's forward is +z.
    return Matrix4x4::TRS(t.Position(), t.Rotation(), Vector3::One()) *
           Matrix4x4::Scale({1, 1, -1});
}

Matrix4x4 Camera::WorldToCameraMatrix() const {
    return CameraToWorldMatrix().Inverse();
}

Matrix4x4 Camera::ProjectionMatrix() const {
    const float aspect = Aspect();
    // The height is fixed and the width follows the aspect: size 5 at aspect 2 spans -10..10 by
    // -5..5.
    if (orthographic)
        return Matrix4x4::Ortho(-orthographicSize * aspect, orthographicSize * aspect,
                                -orthographicSize, orthographicSize, nearClipPlane, farClipPlane);
    return Matrix4x4::Perspective(fieldOfView, aspect, nearClipPlane, farClipPlane);
}

Vector3 Camera::WorldToViewportPoint(Vector3 world) const {
    const Vector3 view = WorldToCameraMatrix().MultiplyPoint3x4(world);
    const Vector4 clip = ProjectionMatrix() * Vector4(view, 1);
    const float w = clip.w != 0 ? clip.w : 1e-20f;
    return {(clip.x / w + 1) * 0.5f, (clip.y / w + 1) * 0.5f, -view.z};
}

Vector3 Camera::ViewportToWorldPoint(Vector3 viewport) const {
    const float nx = viewport.x * 2 - 1, ny = viewport.y * 2 - 1, d = viewport.z;
    Vector3 view;
    if (orthographic) {
        view = {nx * orthographicSize * Aspect(), ny * orthographicSize, -d};
    } else {
        // Half the view's height at distance 1, which grows with d: at 90 degrees h is 1, so the
        // top edge at distance 10 lies 10 units up. At distance 0 all viewport points fall on the
        // camera itself.
        const float h = std::tan(fieldOfView * Quaternion::kDegToRad * 0.5f);
        view = {nx * d * h * Aspect(), ny * d * h, -d};
    }
    return CameraToWorldMatrix().MultiplyPoint3x4(view);
}

Vector3 Camera::ViewportToScreenPoint(Vector3 viewport) const {
    const Rect r = PixelRect();
    return {r.x + viewport.x * r.width, r.y + viewport.y * r.height, viewport.z};
}

Vector3 Camera::ScreenToViewportPoint(Vector3 screen) const {
    const Rect r = PixelRect();
    return {r.width != 0 ? (screen.x - r.x) / r.width : 0,
            r.height != 0 ? (screen.y - r.y) / r.height : 0, screen.z};
}

Vector3 Camera::WorldToScreenPoint(Vector3 world) const {
    return ViewportToScreenPoint(WorldToViewportPoint(world));
}

Vector3 Camera::ScreenToWorldPoint(Vector3 screen) const {
    return ViewportToWorldPoint(ScreenToViewportPoint(screen));
}

Ray Camera::ViewportPointToRay(Vector3 viewport) const {
    // The incoming z is ignored. In perspective nearClipPlane must be above 0, or this point
    // coincides with the camera's position and leaves no direction for the ray.
    const Vector3 onNear = ViewportToWorldPoint({viewport.x, viewport.y, nearClipPlane});
    if (orthographic) return Ray(onNear, GetTransform().Forward());
    return Ray(onNear, onNear - GetTransform().Position());
}

Ray Camera::ScreenPointToRay(Vector3 screen) const {
    return ViewportPointToRay(ScreenToViewportPoint(screen));
}

Camera::View Camera::MakeView() const {
    // The six planes of the view volume from the rows of the view-projection matrix.
    View v;
    v.worldToCamera = WorldToCameraMatrix();
    const Matrix4x4 vp = ProjectionMatrix() * v.worldToCamera;
    const Vector4 r0 = vp.GetRow(0), r1 = vp.GetRow(1), r2 = vp.GetRow(2), r3 = vp.GetRow(3);
    // A point is inside when each clip coordinate lies between -w and w, so w + x >= 0 becomes r3
    // + r0 and w - x >= 0 becomes r3 - r0. The planes are not normalized; they serve for sign
    // tests, not distances.
    v.planes = {r3 + r0, r3 - r0, r3 + r1, r3 - r1, r3 + r2, r3 - r2};
    return v;
}

bool Camera::Inside(const View& view, const Bounds& b) {
    // A box is out when it lies wholly behind one of the planes.
    const Vector3 c = b.center, e = b.Extents();
    for (const Vector4& p : view.planes) {
        // The most that a corner can add to the centre's value. For the plane x >= 0 and a centre
        // at x = -2, an extent of 3 gives 1 and the box stays; an extent of 1 gives -1 and it is
        // out. A box near a corner of the view may pass although no part of it is visible.
        const float reach = std::fabs(p.x) * e.x + std::fabs(p.y) * e.y + std::fabs(p.z) * e.z;
        if (p.x * c.x + p.y * c.y + p.z * c.z + p.w + reach < 0) return false;
    }
    return true;
}

bool Camera::Sees(const Bounds& b) const {
    return Inside(MakeView(), b);
}

float Camera::DepthOf(Vector3 world) const {
    return -view_.worldToCamera.MultiplyPoint3x4(world).z;
}

Camera* Camera::Main() {
    for (Camera* c : AllCameras())
        if (c->Owner().CompareTag("MainCamera")) return c;
    return nullptr;
}

std::vector<Camera*> Camera::AllCameras() {
    std::vector<Camera*> out;
    if (RenderSystem* s = RenderSystem::Current())
        for (Camera* c : s->Cameras())
            if (c->IsActiveAndEnabled()) out.push_back(c);
    return out;
}

Camera* Camera::FindCameraForLayer(int layer) {
    if (Camera* m = Main(); m && m->DrawsLayer(layer)) return m;
    for (Camera* c : AllCameras())
        if (c->DrawsLayer(layer)) return c;
    return nullptr;
}

const DrawItems& Camera::Cull() {
    // Cleared before the system is looked up, so without one the result is empty rather than the
    // previous pass's items.
    drawList_.clear();
    RenderSystem* system = RenderSystem::Current();
    if (!system) return drawList_;
    // A listener may enable or destroy renderers: take the visible ones first.
    view_ = MakeView();
    std::vector<Handle<Renderer>> visible;
    for (Renderer* r : system->Renderers()) {
        if (!r->IsActiveAndEnabled() || !DrawsLayer(r->Owner().Layer())) continue;
        if (!Inside(view_, r->GetBounds())) continue;
        visible.emplace_back(r);
    }
    for (auto& h : visible) {
        Renderer* r = h.Get();
        if (!r) continue;
        for (auto& c : r->Owner().Components()) {
            // The handle is checked again for each component, because an earlier listener may have
            // destroyed the renderer.
            if (!c->IsAlive() || !h) continue;
            if (auto* l = dynamic_cast<RenderObjectListener*>(c.get())) {
                // One failing listener must not stop the others or the culling, so its exception
                // ends here.
                try {
                    l->OnWillRenderObject();
                } catch (...) {
                    if (Runtime* rt = Runtime::Current())
                        rt->ReportException(std::current_exception(),
                                            "OnWillRenderObject on '" + c->Name() + "'");
                }
            }
        }
    }
    // Items are emitted only after all listeners have run, so changes they make to any visible
    // renderer show in this pass. Visibility is not tested again, but a renderer disabled
    // meanwhile is dropped.
    for (auto& h : visible)
        if (Renderer* r = h.Get(); r && r->IsActiveAndEnabled()) r->EmitDraws(*this, drawList_);
    std::stable_sort(drawList_.begin(), drawList_.end(), [](const DrawItem& a, const DrawItem& b) {
        if (a.renderQueue != b.renderQueue) return a.renderQueue < b.renderQueue;
        if (a.sortingLayer != b.sortingLayer) return a.sortingLayer < b.sortingLayer;
        if (a.sortingOrder != b.sortingOrder) return a.sortingOrder < b.sortingOrder;
        // The queues are equal here, so testing one suffices. With distances 3 and 8, queue 2000
        // draws 3 first, while queue 3000 draws 8 first, so that nearer items land over farther
        // ones.
        if (a.distance != b.distance)
            return a.renderQueue > 2500 ? a.distance > b.distance : a.distance < b.distance;
        return a.order < b.order;
    });
    return drawList_;
}

void Camera::Render(Texture2D& destination) {
    Cull();
    const int w = std::max(1, destination.Width()), h = std::max(1, destination.Height());
    Texture2D source("camera image", w, h);
    if (clearFlags == CameraClearFlags::SolidColor || clearFlags == CameraClearFlags::Skybox)
        Rasterizer::Clear(source, backgroundColor);
    else
        source.SetPixels32(destination.Pixels());
    if (RenderSystem* s = RenderSystem::Current(); s && s->GetRasterizer())
        s->GetRasterizer()(*this, drawList_, source);
    // Each effect reads what the previous one wrote.
    std::vector<ImageEffect*> effects;
    for (auto& c : Owner().Components()) {
        auto* b = dynamic_cast<Behaviour*>(c.get());
        // A component that is not a Behaviour has no enabled state to ask for; being alive is
        // enough.
        if (!c->IsAlive() || (b && !b->IsActiveAndEnabled())) continue;
        if (auto* e = dynamic_cast<ImageEffect*>(c.get())) effects.push_back(e);
    }
    if (effects.empty()) {
        destination.SetPixels32(std::move(source.EditPixels()));
        return;
    }
    // Two textures take turns as input and output, and after each swap `in` is the newest picture.
    // An effect must fill its whole output, since from the second effect on that texture still
    // holds an older picture.
    Texture2D scratch("camera effect", w, h);
    Texture2D* in = &source;
    Texture2D* out = &scratch;
    for (ImageEffect* e : effects) {
        e->OnRenderImage(*in, *out);
        std::swap(in, out);
    }
    destination.SetPixels32(in->Pixels());
}

}  // namespace engine
