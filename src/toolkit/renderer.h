#pragma once
// Something drawn in a sorting order (a mesh, a particle effect placed in a screen). Nothing is
// drawn headless; the order is kept so the components that arrange effects over the UI can set
// it and be checked.

#include "engine/behaviour.h"
#include "engine/class_description.h"

namespace toolkit {

class Renderer : public engine::Behaviour {
  public:
    int sortingOrder = 0;

    template <class D>
    static void Describe(D& d) {
        d.Name("Renderer").Base(engine::kClass<engine::Behaviour>);
        d.Field("sortingOrder", &Renderer::sortingOrder);
    }
};

}  // namespace toolkit
