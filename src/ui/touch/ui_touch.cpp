/*
 * Passes pointer events to script handlers kept in one list per event kind. AddListener picks the
 * list by code, and the pointer overrides send their list, code and position to Call, which runs
 * the handlers in the order they were added.
 */
#include "ui/touch/ui_touch.h"

#include <exception>
#include <string>

#include "engine/log.h"
#include "ui/touch/touch_event.h"

namespace shell {

void UITouch::AddListener(int eventType, Handler handler) {
    if (!handler) return;
    switch (eventType) {
        case TOUCH_CLICK:
            clickHandler.push_back(std::move(handler));
            break;
        case TOUCH_DOWN:
            downHandler.push_back(std::move(handler));
            break;
        case TOUCH_UP:
            upHandler.push_back(std::move(handler));
            break;
        case TOUCH_DRAG:
            dragHandler.push_back(std::move(handler));
            break;
        // Codes without a list here, such as TOUCH_BEGIN_DRAG, drop the handler silently.
        default:
            break;
    }
}

// Called from within a handler, this does not stop the current event, since Call works on its
// copy; it takes effect from the next one.
void UITouch::RemoveNodeEventListener() {
    downHandler.clear();
    upHandler.clear();
    clickHandler.clear();
    dragHandler.clear();
}

void UITouch::Call(const std::vector<Handler>& handlers, int code, engine::Vector2 pos) {
    // A copy: a handler may add or remove listeners.
    const auto copy = handlers;
    engine::Handle<engine::SceneObject> self(&Owner());
    for (const Handler& h : copy) {
        // Checked before each handler, because the one before may have destroyed the scene object.
        if (!self.Get()) return;
        try {
            h(code, self.Get(), pos);
        } catch (const std::exception& e) {
            // Caught inside the loop, so one failing handler does not keep the later ones from
            // running.
            engine::Log::Error("UITouch '" + self.Get()->Name() + "': a handler of event " +
                               std::to_string(code) + " failed: " + e.what());
        }
    }
}

void UITouch::OnPointerDown(engine::PointerEventData& data) {
    Call(downHandler, TOUCH_DOWN, data.position);
}

void UITouch::OnPointerUp(engine::PointerEventData& data) {
    Call(upHandler, TOUCH_UP, data.position);
}

void UITouch::OnPointerClick(engine::PointerEventData& data) {
    Call(clickHandler, TOUCH_CLICK, data.position);
}

void UITouch::OnDrag(engine::PointerEventData& data) {
    Call(dragHandler, TOUCH_DRAG, data.position);
}

}  // namespace shell
