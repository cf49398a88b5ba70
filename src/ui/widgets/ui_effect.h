#pragma once
// Puts every renderer of this object and its active descendants into one sorting order, so an
// effect placed in a screen draws where the screen wants it.

#include "engine/behaviour.h"
#include "engine/class_description.h"

namespace shell {

class UIEffect : public engine::Behaviour {
  public:
    void OnEnable() override;
    // Sets `order` on the renderers now (also what enabling does).
    void Apply();

    int order = 0;

    template <class D>
    static void Describe(D& d) {
        d.Name("UIEffect").Base(engine::kClass<engine::Behaviour>);
        d.Field("order", &UIEffect::order);
    }
};

}  // namespace shell
