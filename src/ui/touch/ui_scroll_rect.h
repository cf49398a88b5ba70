#pragma once
// The engine's scroll rect that also tells script functions when a drag begins and ends (each
// called with this scene object), after its own handling.

#include <functional>
#include <vector>

#include "engine/class_description.h"
#include "engine/scene_object.h"
#include "engine/ui/scroll_rect.h"

namespace shell {

class UIScrollRect : public engine::ScrollRect {
  public:
    using Handler = std::function<void(engine::SceneObject* go)>;

    std::vector<Handler> OnBeginDragHandler;
    std::vector<Handler> OnEndDragHandler;

    // Code 3 adds a begin-drag handler, code 4 an end-drag handler; others are ignored.
    void AddListener(int eventType, Handler handler);

    void OnBeginDrag(engine::PointerEventData& data) override;
    void OnEndDrag(engine::PointerEventData& data) override;

    template <class D>
    static void Describe(D& d) {
        d.Name("UIScrollRect").Base(engine::kClass<engine::ScrollRect>);
        d.Field("OnBeginDragHandler", &UIScrollRect::OnBeginDragHandler, engine::kScriptOnly);
        d.Field("OnEndDragHandler", &UIScrollRect::OnEndDragHandler, engine::kScriptOnly);
    }

  private:
    void Call(const std::vector<Handler>& handlers, const char* what);
};

}  // namespace shell
