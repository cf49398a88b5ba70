#pragma once
// Puts a canvas (isUI) or every renderer under an object into one sorting order, on its first
// frame.

#include "engine/behaviour.h"
#include "engine/class_description.h"

namespace shell {

class UIDepth : public engine::Behaviour {
  public:
    int order = 0;
    bool isUI = true;

    void Start() override;

    template <class D>
    static void Describe(D& d) {
        d.Name("UIDepth").Base(engine::kClass<engine::Behaviour>);
        d.Field("order", &UIDepth::order);
        d.Field("isUI", &UIDepth::isUI);
    }
};

}  // namespace shell
