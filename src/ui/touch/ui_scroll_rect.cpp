/*
 * Adds script handlers to the engine's scroll rect: AddListener sorts them into two lists, and the
 * drag overrides run the matching list through Call.
 */
#include "ui/touch/ui_scroll_rect.h"

#include <exception>
#include <string>

#include "engine/log.h"
#include "ui/touch/touch_event.h"

namespace shell {

void UIScrollRect::AddListener(int eventType, Handler handler) {
    if (!handler) return;
    if (eventType == TOUCH_BEGIN_DRAG)
        OnBeginDragHandler.push_back(std::move(handler));
    else if (eventType == TOUCH_END_DRAG)
        OnEndDragHandler.push_back(std::move(handler));
}

void UIScrollRect::Call(const std::vector<Handler>& handlers, const char* what) {
    // Iterating a copy keeps the loop valid if a handler adds listeners.
    const auto copy = handlers;
    engine::Handle<engine::SceneObject> self(&Owner());
    for (const Handler& h : copy) {
        // A handler may destroy the scene object; the handle then yields null and the remaining
        // handlers are skipped.
        if (!self.Get()) return;
        try {
            h(self.Get());
        } catch (const std::exception& e) {
            engine::Log::Error("UIScrollRect '" + self.Get()->Name() + "': " + what +
                               " handler failed: " + e.what());
        }
    }
}

void UIScrollRect::OnBeginDrag(engine::PointerEventData& data) {
    // The base class goes first, so handlers see the scroll rect after it has processed the event.
    ScrollRect::OnBeginDrag(data);
    Call(OnBeginDragHandler, "a begin-drag");
}

void UIScrollRect::OnEndDrag(engine::PointerEventData& data) {
    ScrollRect::OnEndDrag(data);
    Call(OnEndDragHandler, "an end-drag");
}

}  // namespace shell
