#pragma once
// One batch of a panel's widgets drawn with one material, at its place in the render order.
// The panel that batches a widget records its draw call on the widget.

#include "engine/behaviour.h"
#include "engine/class_description.h"

namespace toolkit {

class UIDrawCall : public engine::Behaviour {
  public:
    UIDrawCall() { SetStepped(false); }

    // Where the batch draws among everything else (UI panels start at 3000).
    int renderQueue = 3000;

    template <class D>
    static void Describe(D& d) {
        d.Name("UIDrawCall").Base(engine::kClass<engine::Behaviour>);
        d.Field("renderQueue", &UIDrawCall::renderQueue);
    }
};

}  // namespace toolkit
