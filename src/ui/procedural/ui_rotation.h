#pragma once
// Tilts its UI element towards the pointer while it is dragged (a quarter degree per pixel from
// the press, at most `value` degrees each way) and springs it back with a slight overshoot when
// released. Pausing or resuming the application puts it straight at once.

#include "engine/behaviour.h"
#include "engine/class_description.h"
#include "engine/ui/event_data.h"
#include "engine/vector2.h"

namespace shell {

class UIRotation : public engine::Behaviour,
                   public engine::PointerDownHandler,
                   public engine::DragHandler,
                   public engine::EndDragHandler {
  public:
    static constexpr float kDegreesPerPixel = 0.25f;
    static constexpr float kTiltSeconds = 0.1f;
    static constexpr float kBackSeconds = 0.5f;

    engine::Vector2 recordPos;
    int value = 15;

    void OnPointerDown(engine::PointerEventData& data) override;
    void OnDrag(engine::PointerEventData& data) override;
    void OnEndDrag(engine::PointerEventData& data) override;
    void OnApplicationPause(bool paused) override;

    template <class D>
    static void Describe(D& d) {
        d.Name("UIRotation").Base(engine::kClass<engine::Behaviour>);
        d.Field("recordPos", &UIRotation::recordPos, engine::kScriptOnly);
        d.Field("value", &UIRotation::value);
    }
};

}  // namespace shell
