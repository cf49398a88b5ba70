#pragma once
// A camera: what part of the world is seen from where (perspective or orthographic), which
// layers it draws (culling mask), in which order among the cameras (depth) and onto which
// part of the screen (rect). It converts between world, viewport (0..1 over its rect, z the
// distance in front of it) and screen points (pixels from the bottom left), and turns a screen
// point into a ray.
//
// Every frame, after LateUpdate, each active camera culls its renderers (layer, enabled,
// inside the view), tells their objects' RenderObjectListeners and sorts what they emit into
// its draw list (draw_list.h). Pixels are made only when asked (Render), by the rasterizer
// installed in the render system; image effects on the camera's object then post-process.

#include <array>
#include <vector>

#include "engine/behaviour.h"
#include "engine/bounds.h"
#include "engine/class_description.h"
#include "engine/color.h"
#include "engine/draw_item.h"
#include "engine/matrix4x4.h"
#include "engine/ray.h"
#include "engine/rect.h"
#include "engine/texture2d.h"
#include "engine/vector3.h"

namespace engine {

enum class CameraClearFlags { Skybox = 1, SolidColor = 2, Depth = 3, Nothing = 4 };

class Camera : public Behaviour {
  public:
    Camera();
    ~Camera() override;

    float fieldOfView = 60;  // vertical, degrees
    bool orthographic = false;
    float orthographicSize = 5;  // half the view's height in world units
    float nearClipPlane = 0.3f;
    float farClipPlane = 1000;
    float depth = 0;
    // Bit n set: the camera draws objects on layer n.
    int cullingMask = -1;
    // The part of the screen (or target texture) it draws into, 0..1 from the bottom left.
    Rect rect{0, 0, 1, 1};
    CameraClearFlags clearFlags = CameraClearFlags::Skybox;
    Color backgroundColor{0.19215687f, 0.3019608f, 0.4745098f, 0};
    // Draws into this texture instead of the screen when set.
    Handle<Texture2D> targetTexture;

    // The pixels it draws into: its rect over the target texture or the screen.
    Rect PixelRect() const;
    int PixelWidth() const;
    int PixelHeight() const;
    float Aspect() const;

    // World to the camera's own space (looking down -z, no scale) and back; its projection.
    Matrix4x4 WorldToCameraMatrix() const;
    Matrix4x4 CameraToWorldMatrix() const;
    Matrix4x4 ProjectionMatrix() const;

    Vector3 WorldToViewportPoint(Vector3 world) const;
    Vector3 ViewportToWorldPoint(Vector3 viewport) const;
    Vector3 WorldToScreenPoint(Vector3 world) const;
    Vector3 ScreenToWorldPoint(Vector3 screen) const;
    Vector3 ScreenToViewportPoint(Vector3 screen) const;
    Vector3 ViewportToScreenPoint(Vector3 viewport) const;
    // From the near plane through the point (perspective: away from the camera's position;
    // orthographic: along the camera's forward axis).
    Ray ScreenPointToRay(Vector3 screen) const;
    Ray ViewportPointToRay(Vector3 viewport) const;

    bool DrawsLayer(int layer) const {
        return layer >= 0 && layer < 32 && (cullingMask & (1 << layer)) != 0;
    }
    // Whether a world box lies at least partly inside the view.
    bool Sees(const Bounds& bounds) const;
    // How far in front of the camera a world point lies, as of its last culling pass (the
    // distance the draw list sorts by).
    float DepthOf(Vector3 world) const;

    // The first active and enabled camera tagged "MainCamera", or nullptr.
    static Camera* Main();
    // Active and enabled cameras, by depth (then creation).
    static std::vector<Camera*> AllCameras();
    // The camera that draws objects of `layer`: the main camera when it does, else the first
    // of AllCameras that does, else nullptr.
    static Camera* FindCameraForLayer(int layer);

    // This frame's culling: the visible renderers' listeners are told, and their items sorted.
    // The render system calls it each frame; calling it again repeats it.
    const DrawItems& Cull();
    const DrawItems& LastDrawItems() const { return drawList_; }
    // A picture of what it sees into `destination`: the background colour, the draw list
    // through the installed rasterizer (if any), then the image effects of its object.
    void Render(Texture2D& destination);

    template <class D>
    static void Describe(D& d) {
        d.Name("Camera").Base(kClass<Behaviour>);
        d.Field("fieldOfView", &Camera::fieldOfView);
        d.Field("orthographic", &Camera::orthographic);
        d.Field("orthographicSize", &Camera::orthographicSize);
        d.Field("nearClipPlane", &Camera::nearClipPlane);
        d.Field("farClipPlane", &Camera::farClipPlane);
        d.Field("depth", &Camera::depth);
        d.Field("cullingMask", &Camera::cullingMask);
        d.Field("rect", &Camera::rect);
        d.Field("clearFlags", &Camera::clearFlags);
        d.Field("backgroundColor", &Camera::backgroundColor);
    }

    void OnEnable() override;
    void OnDisable() override;

  private:
    // The view and its six clip planes, worked out once per culling pass.
    struct View {
        Matrix4x4 worldToCamera;
        std::array<Vector4, 6> planes;
    };
    View MakeView() const;
    static bool Inside(const View& view, const Bounds& bounds);

    DrawItems drawList_;
    View view_;
};

}  // namespace engine
