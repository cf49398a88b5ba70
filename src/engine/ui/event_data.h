#pragma once
// What the event system hands to the components it calls: the pointer's state (where it is,
// where it was pressed, what is under it, what it pressed and drags, through which camera), a
// raycast hit, and the interfaces a component implements to take each kind of event.
//
// The kinds and who gets them (see EventSystem for the order within a frame):
//   PointerEnter / PointerExit   objects the pointer comes over / leaves, and their parents
//   PointerDown                  the first handler from the object under the pointer upwards
//   PointerUp                    the object that took the press
//   PointerClick                 the pressed object, when released over it without dragging
//   InitializePotentialDrag      the drag handler found at the press
//   BeginDrag, Drag, EndDrag     the drag handler, once the pointer moved the drag threshold
//   Drop                         the first drop handler from the object under the released
//                                pointer upwards, when a drag ends
//   Scroll                       the first scroll handler from the object under the pointer up
//   Select / Deselect            the event system's selected object when it changes

#include <cstdint>
#include <vector>

#include "engine/handle.h"
#include "engine/scene_object.h"
#include "engine/vector2.h"
#include "engine/vector3.h"

namespace engine {

class BaseRaycaster;
class EventCamera;

struct RaycastResult {
    Handle<SceneObject> gameObject;
    Handle<BaseRaycaster> module;
    // Along the camera's view (or from the screen plane for overlay canvases).
    float distance = 0;
    // The hit's place in its raycaster's own list.
    int index = 0;
    // Front-to-back order inside the drawing unit: higher is nearer the viewer.
    int depth = 0;
    int sortingOrder = 0;
    // Place of the hit's drawing unit (a canvas, a panel) among all drawn: higher is later.
    int renderOrder = 0;
    Vector3 worldPosition;
    Vector2 screenPosition;

    bool IsValid() const { return gameObject.Get() != nullptr; }
    SceneObject* GameObject() const { return gameObject.Get(); }
};

class BaseEventData {
  public:
    virtual ~BaseEventData() = default;
    // A handler that marks the event used tells later handlers of the same call it is taken.
    void Use() { used = true; }
    bool used = false;
    Handle<SceneObject> selectedObject;
};

class PointerEventData : public BaseEventData {
  public:
    Vector2 position;
    // Movement since the last frame.
    Vector2 delta;
    Vector2 pressPosition;
    Vector2 scrollDelta;
    int clickCount = 0;
    // Unscaled seconds of the last click.
    double clickTime = 0;
    bool eligibleForClick = false;
    bool dragging = false;
    // The drag threshold applies unless a handler of InitializePotentialDrag clears this.
    bool useDragThreshold = true;

    // The object the pointer is over (the one that got PointerEnter last).
    Handle<SceneObject> pointerEnter;
    // The object that took the press, the one that took the one before, and the object hit.
    Handle<SceneObject> pointerPress;
    Handle<SceneObject> lastPress;
    Handle<SceneObject> rawPointerPress;
    // The drag handler of the press (dragged once `dragging`).
    Handle<SceneObject> pointerDrag;
    RaycastResult pointerCurrentRaycast;
    RaycastResult pointerPressRaycast;
    // Every object under the pointer, front to back.
    std::vector<Handle<SceneObject>> hovered;

    // The cameras of the current hit and of the press hit (null for overlay canvases).
    EventCamera* enterEventCamera() const;
    EventCamera* pressEventCamera() const;
    bool IsPointerMoving() const { return delta.x != 0 || delta.y != 0; }
    bool IsScrolling() const { return scrollDelta.x != 0 || scrollDelta.y != 0; }

  private:
    friend class EventSystem;
    // The objects that took PointerEnter: pointerEnter and its parents.
    std::vector<Handle<SceneObject>> entered_;
};

// A component takes an event kind by implementing its interface.
class PointerEnterHandler {
  public:
    virtual ~PointerEnterHandler() = default;
    virtual void OnPointerEnter(PointerEventData& data) = 0;
};
class PointerExitHandler {
  public:
    virtual ~PointerExitHandler() = default;
    virtual void OnPointerExit(PointerEventData& data) = 0;
};
class PointerDownHandler {
  public:
    virtual ~PointerDownHandler() = default;
    virtual void OnPointerDown(PointerEventData& data) = 0;
};
class PointerUpHandler {
  public:
    virtual ~PointerUpHandler() = default;
    virtual void OnPointerUp(PointerEventData& data) = 0;
};
class PointerClickHandler {
  public:
    virtual ~PointerClickHandler() = default;
    virtual void OnPointerClick(PointerEventData& data) = 0;
};
class InitializePotentialDragHandler {
  public:
    virtual ~InitializePotentialDragHandler() = default;
    virtual void OnInitializePotentialDrag(PointerEventData& data) = 0;
};
class BeginDragHandler {
  public:
    virtual ~BeginDragHandler() = default;
    virtual void OnBeginDrag(PointerEventData& data) = 0;
};
class DragHandler {
  public:
    virtual ~DragHandler() = default;
    virtual void OnDrag(PointerEventData& data) = 0;
};
class EndDragHandler {
  public:
    virtual ~EndDragHandler() = default;
    virtual void OnEndDrag(PointerEventData& data) = 0;
};
class DropHandler {
  public:
    virtual ~DropHandler() = default;
    virtual void OnDrop(PointerEventData& data) = 0;
};
class ScrollHandler {
  public:
    virtual ~ScrollHandler() = default;
    virtual void OnScroll(PointerEventData& data) = 0;
};
class SelectHandler {
  public:
    virtual ~SelectHandler() = default;
    virtual void OnSelect(BaseEventData& data) = 0;
};
class DeselectHandler {
  public:
    virtual ~DeselectHandler() = default;
    virtual void OnDeselect(BaseEventData& data) = 0;
};

}  // namespace engine
