#pragma once
// The toolkit's pointer notifications, as the UI camera sends them to every component of the
// object concerned that implements this interface (buttons, event listeners, drag forwarders,
// scroll views). Components that do not implement it get the notification as a message of
// the same name ("OnClick" ...) through Component::ReceiveMessage, with an empty text.
//
//   OnHover(bool)        the pointer came over (true) / left (false) the object, not pressed
//   OnPress(bool)        pressed on the object (true) / released (false)
//   OnSelect(bool)       the press selected the object / the selection moved away
//   OnClick()            released over the pressed object without dragging it away
//   OnDoubleClick()      a second click within UICamera::kDoubleClickTime
//   OnDragStart()        the pressed object starts to be dragged (moved past the threshold)
//   OnDrag(delta)        the dragged object, each frame the pointer moves (screen pixels)
//   OnDragOver(dragged)  the object under a drag; OnDragOut(dragged) when the drag leaves it
//   OnDragEnd()          the dragged object, when released
//   OnDrop(dragged)      the object under the pointer when a drag is released over it
//   OnScroll(delta)      the object under the pointer, for each wheel step (up positive)

#include "engine/vector2.h"

namespace engine {
class SceneObject;
}

namespace toolkit {

class UIEventReceiver {
  public:
    virtual ~UIEventReceiver() = default;
    virtual void OnHover(bool isOver) {}
    virtual void OnPress(bool isPressed) {}
    virtual void OnSelect(bool selected) {}
    virtual void OnClick() {}
    virtual void OnDoubleClick() {}
    virtual void OnDragStart() {}
    virtual void OnDrag(engine::Vector2 delta) {}
    virtual void OnDragOver(engine::SceneObject* dragged) {}
    virtual void OnDragOut(engine::SceneObject* dragged) {}
    virtual void OnDragEnd() {}
    virtual void OnDrop(engine::SceneObject* dragged) {}
    virtual void OnScroll(float delta) {}
};

}  // namespace toolkit
