#pragma once
// The toolkit's camera and its pointer: it maps world to screen for the layers in its
// cullingMask (an orthographic view, see UIView), hits the box colliders of the layers in its
// eventReceiverMask (front-most by widget depth, then by distance; a hit outside a clipping
// panel's region does not count), and turns the pointer into the toolkit's notifications
// (ui_event_receiver.h), in this order within a frame: a press (OnPress(true), OnSelect); a
// drag (OnDragStart once the pointer moved dragThreshold pixels from the press, OnDragOver /
// OnDragOut as the object under it changes, OnDrag); a release (OnDragOut and OnDragEnd when
// dragged, OnPress(false), then OnClick and maybe OnDoubleClick when released over the
// pressed object with clicks still allowed, else OnDrop on the object under the pointer
// after a drag); hover changes while not pressed; OnScroll. A dragged object destroyed
// meanwhile ends the drag: nothing more is dragged over, ended or dropped.
//
// Clicks: always allowed after a press, unless a drag handler asks for BasedOnDelta (scroll
// views do), which ends them once the pointer moved clickThreshold pixels.
//
// The first enabled UI camera (highest depth) processes the pointer for all of them. While the
// engine UI's event system is switched off the toolkit takes no input either (a press under
// way ends quietly: OnPress(false), OnDragEnd). Without a camera, Notify and Click still send
// notifications by object, which is how tests and the scripts press a button by name.

#include <string_view>
#include <vector>

#include "engine/class_description.h"
#include "engine/handle.h"
#include "engine/scene_object.h"
#include "engine/ui/base_raycaster.h"
#include "engine/ui/event_camera.h"
#include "engine/vector2.h"
#include "engine/vector3.h"

namespace engine {
class Input;
}

namespace toolkit {

struct UIView;

class UICamera : public engine::BaseRaycaster, public engine::EventCamera {
  public:
    static constexpr double kDoubleClickTime = 0.25;

    enum class ClickNotification { None = 0, Always = 1, BasedOnDelta = 2 };

    struct MouseOrTouch {
        engine::Vector2 pos;
        engine::Vector2 delta;
        engine::Vector2 totalDelta;
        // Under the pointer now; the object the drag is over; pressed; dragged.
        engine::Handle<engine::SceneObject> current;
        engine::Handle<engine::SceneObject> last;
        engine::Handle<engine::SceneObject> pressed;
        engine::Handle<engine::SceneObject> dragged;
        engine::Vector3 worldPos;
        bool pressStarted = false;
        bool dragStarted = false;
        bool hasPos = false;
        ClickNotification clickNotification = ClickNotification::Always;
        double pressTime = 0;
    };

    struct Hit {
        engine::SceneObject* go = nullptr;
        engine::Vector3 point;
        float distance = 0;
        int depth = 0;
        UICamera* camera = nullptr;
    };

    // The view.
    float orthographicSize = 1;
    float nearClipPlane = -10;
    float farClipPlane = 10;
    float depth = 0;
    int cullingMask = -1;
    // The input.
    int eventReceiverMask = -1;
    float dragThreshold = 10;
    float clickThreshold = 10;

    UIView View() const;
    engine::Ray ScreenPointToRay(engine::Vector2 screenPoint) const override;
    engine::Vector3 WorldToScreenPoint(const engine::Vector3& world) const override;
    engine::Vector3 ScreenToWorldPoint(const engine::Vector3& screen) const override;
    float Depth() const override { return depth; }

    // The engine event system's view of the toolkit: its widget hits, in front of canvases.
    void Raycast(const engine::PointerEventData& data,
                 std::vector<engine::RaycastResult>& results) override;
    engine::EventCamera* eventCamera() const override { return const_cast<UICamera*>(this); }
    int sortOrderPriority() const override { return 1; }

    // Every hit under a screen point through every UI camera, front to back.
    static std::vector<Hit> RaycastAll(engine::Vector2 screenPoint);
    // The front-most hit; false when there is none.
    static bool Raycast(engine::Vector2 screenPoint, Hit& hit);

    // Sends a notification without arguments ("OnClick", "OnDoubleClick", "OnDragStart",
    // "OnDragEnd", or any message name) to every component of the object; false when the
    // object is missing, inactive, or nothing took it.
    static bool Notify(engine::SceneObject* go, std::string_view eventName);
    static bool Click(engine::SceneObject* go) { return Notify(go, "OnClick"); }

    // The pointer's state (valid during and after the last processing), the camera that
    // processed it, the hovered and the selected object.
    static MouseOrTouch* currentTouch();
    static UICamera* currentCamera();
    static engine::SceneObject* hoveredObject();
    static engine::SceneObject* selectedObject();
    static void SetSelectedObject(engine::SceneObject* go);
    static engine::Vector2 lastEventPosition();
    static bool isDragging();
    // Whether the pointer is holding `go` pressed.
    static bool IsPressed(const engine::SceneObject* go);
    // The enabled UI camera that draws `layer` (highest depth first), or null.
    static UICamera* FindCameraForLayer(int layer);
    // Every enabled UI camera, highest depth first.
    static std::vector<UICamera*> list();

    void SetInput(engine::Input* input) { input_ = input; }

    void OnEnable() override;
    void OnDisable() override;
    void Update() override;

    template <class D>
    static void Describe(D& d) {
        d.Name("UICamera").Base(engine::kClass<engine::BaseRaycaster>);
        d.Field("orthographicSize", &UICamera::orthographicSize);
        d.Field("nearClipPlane", &UICamera::nearClipPlane);
        d.Field("farClipPlane", &UICamera::farClipPlane);
        d.Field("depth", &UICamera::depth);
        d.Field("cullingMask", &UICamera::cullingMask);
        d.Field("eventReceiverMask", &UICamera::eventReceiverMask);
        d.Field("dragThreshold", &UICamera::dragThreshold);
        d.Field("clickThreshold", &UICamera::clickThreshold);
    }

  private:
    engine::Input* InputSource() const;
    void ProcessPointer(engine::Input& in);
    void ProcessPress();
    void ProcessDrag();
    void ProcessRelease();
    // Ends a press under way without clicks or drops (input switched off, camera gone).
    void ReleaseQuietly();

    engine::Input* input_ = nullptr;
};

}  // namespace toolkit
