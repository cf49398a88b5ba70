#pragma once
// A draggable element: while the engine UI drags it, `target` (a rectangle, usually an icon that
// takes no raycasts) follows the pointer from where it was, the UICanDrop under the pointer is
// told that it hovers, and on release the hover ends, onEndDrag runs and the target returns to
// where it started, whether or not it was dropped on a target. The engine's drop event reaches
// the object under the pointer on its own, before the end of the drag.
//
// A callback that raises is logged and the drag goes on (the target still snaps back); a
// target or drop target destroyed meanwhile is simply left out.

#include <functional>

#include "engine/behaviour.h"
#include "engine/class_description.h"
#include "engine/handle.h"
#include "engine/rect_transform.h"
#include "engine/scene_object.h"
#include "engine/ui/event_data.h"
#include "engine/vector2.h"

namespace shell {

class UICanDrop;

class UICanDrag : public engine::Behaviour,
                  public engine::BeginDragHandler,
                  public engine::DragHandler,
                  public engine::EndDragHandler {
  public:
    using Callback = std::function<void(engine::SceneObject* dragged)>;

    Callback onBeginDrag;
    Callback onDrag;
    Callback onEndDrag;
    engine::Handle<engine::RectTransform> target;
    engine::Vector2 m_BeginPos;
    engine::Handle<UICanDrop> m_Drop;

    void OnBeginDrag(engine::PointerEventData& data) override;
    void OnDrag(engine::PointerEventData& data) override;
    void OnEndDrag(engine::PointerEventData& data) override;
    // Ends the hover of the current drop target and starts the new one's.
    void SetDrop(UICanDrop* drop);

    template <class D>
    static void Describe(D& d) {
        d.Name("UICanDrag").Base(engine::kClass<engine::Behaviour>);
        d.Field("onBeginDrag", &UICanDrag::onBeginDrag, engine::kScriptOnly);
        d.Field("onDrag", &UICanDrag::onDrag, engine::kScriptOnly);
        d.Field("onEndDrag", &UICanDrag::onEndDrag, engine::kScriptOnly);
        d.Field("target", &UICanDrag::target);
        d.Field("m_BeginPos", &UICanDrag::m_BeginPos, engine::kScriptOnlyReadOnly);
        d.Field("m_Drop", &UICanDrag::m_Drop, engine::kScriptOnlyReadOnly);
    }

  private:
    void Call(const Callback& f, const char* name);
};

}  // namespace shell
