#pragma once
// The map element id a scene object carries for the scripts.

#include <cstdint>

#include "engine/class_description.h"
#include "engine/component.h"

namespace shell {

class MapElementId : public engine::Component {
  public:
    std::int32_t Eid = 0;

    template <class D>
    static void Describe(D& d) {
        d.Name("MapElementId").Base(engine::kClass<engine::Component>);
        d.Field("Eid", &MapElementId::Eid);
    }
};

}  // namespace shell
