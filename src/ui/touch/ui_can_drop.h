#pragma once
// A drop target for UICanDrag: reports the element hovering over it (onDragHover, with none when
// the hover ends) and the engine's drop event (onDrop with the dragged object).

#include <functional>

#include "engine/behaviour.h"
#include "engine/class_description.h"
#include "engine/scene_object.h"
#include "engine/ui/event_data.h"

namespace shell {

class UICanDrop : public engine::Behaviour, public engine::DropHandler {
  public:
    // (drop target's scene object, dragged scene object)
    std::function<void(engine::SceneObject* self, engine::SceneObject* dragged)> onDrop;
    // (drop target's scene object, the hovering scene object or none)
    std::function<void(engine::SceneObject* self, engine::SceneObject* drag)> onDragHover;

    void OnDrop(engine::PointerEventData& data) override;
    void OnDragHover(engine::SceneObject* drag);

    template <class D>
    static void Describe(D& d) {
        d.Name("UICanDrop").Base(engine::kClass<engine::Behaviour>);
        d.Field("onDrop", &UICanDrop::onDrop, engine::kScriptOnly);
        d.Field("onDragHover", &UICanDrop::onDragHover, engine::kScriptOnly);
    }
};

}  // namespace shell
