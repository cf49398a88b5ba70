#pragma once
// Keeps its scene object (with its whole hierarchy) alive across scene loads, from the
// object's first frame on.

#include "engine/behaviour.h"
#include "engine/class_description.h"

namespace shell {

class UnDestroy : public engine::Behaviour {
  public:
    template <class D>
    static void Describe(D& d) {
        d.Name("UnDestroy").Base(engine::kClass<engine::Behaviour>);
    }

    void Start() override;
};

}  // namespace shell
