#pragma once
// A canvas: the root of a piece of engine UI, drawn in its sorting order among the canvases; a
// nested canvas that overrides sorting takes its own order instead of its parent's.

#include "engine/behaviour.h"
#include "engine/class_description.h"

namespace engine {

class Canvas : public Behaviour {
  public:
    Canvas() { SetStepped(false); }

    bool overrideSorting = false;
    int sortingOrder = 0;

    template <class D>
    static void Describe(D& d) {
        d.Name("Canvas").Base(kClass<Behaviour>);
        d.Field("overrideSorting", &Canvas::overrideSorting);
        d.Field("sortingOrder", &Canvas::sortingOrder);
    }
};

}  // namespace engine
