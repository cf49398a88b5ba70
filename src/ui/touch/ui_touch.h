#pragma once
// Forwards the engine UI's pointer down, up, click and drag on its object to script functions,
// each called with the touch code (1, 2, 0, 5), this scene object and the pointer's screen
// position. Handlers accumulate: two AddListener(0, f) make one click call f twice. A handler
// that raises is logged and the others still run. The end of a drag does nothing.

#include <functional>
#include <vector>

#include "engine/behaviour.h"
#include "engine/class_description.h"
#include "engine/scene_object.h"
#include "engine/ui/event_data.h"
#include "engine/vector2.h"

namespace shell {

class UITouch : public engine::Behaviour,
                public engine::PointerDownHandler,
                public engine::PointerUpHandler,
                public engine::PointerClickHandler,
                public engine::DragHandler {
  public:
    using Handler =
        std::function<void(int eventType, engine::SceneObject* go, engine::Vector2 pos)>;

    std::vector<Handler> downHandler;
    std::vector<Handler> upHandler;
    std::vector<Handler> clickHandler;
    std::vector<Handler> dragHandler;

    // Codes 0, 1, 2 and 5 add a handler; other codes are ignored.
    void AddListener(int eventType, Handler handler);
    void RemoveNodeEventListener();

    void OnPointerDown(engine::PointerEventData& data) override;
    void OnPointerUp(engine::PointerEventData& data) override;
    void OnPointerClick(engine::PointerEventData& data) override;
    void OnDrag(engine::PointerEventData& data) override;

    template <class D>
    static void Describe(D& d) {
        d.Name("UITouch").Base(engine::kClass<engine::Behaviour>);
        d.Field("downHandler", &UITouch::downHandler, engine::kScriptOnly);
        d.Field("upHandler", &UITouch::upHandler, engine::kScriptOnly);
        d.Field("clickHandler", &UITouch::clickHandler, engine::kScriptOnly);
        d.Field("dragHandler", &UITouch::dragHandler, engine::kScriptOnly);
    }

  private:
    void Call(const std::vector<Handler>& handlers, int code, engine::Vector2 pos);
};

}  // namespace shell
