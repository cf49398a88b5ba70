#pragma once
// A source of pointer hits for the event system: a canvas's graphics, the toolkit's widget
// colliders. Every enabled raycaster of the world is asked each frame; the event system sorts
// the hits of all of them front to back.

#include <vector>

#include "engine/behaviour.h"
#include "engine/class_description.h"
#include "engine/ui/event_data.h"

namespace engine {

class EventCamera;

class BaseRaycaster : public Behaviour {
  public:
    // Appends the hits under data.position; each carries this raycaster as its module.
    virtual void Raycast(const PointerEventData& data, std::vector<RaycastResult>& results) = 0;
    // The camera whose view the hits are in (null: the screen itself).
    virtual EventCamera* eventCamera() const { return nullptr; }
    // Bands of drawing: hits of a higher band are in front of every hit of a lower one (the
    // toolkit's panels are drawn over the canvases).
    virtual int sortOrderPriority() const { return 0; }

    void OnEnable() override;
    void OnDisable() override;

    // The enabled raycasters of the current runtime's world, in the order they were enabled.
    static std::vector<BaseRaycaster*> All();

    template <class D>
    static void Describe(D& d) {
        d.Name("BaseRaycaster").Base(kClass<Behaviour>);
    }
};

}  // namespace engine
