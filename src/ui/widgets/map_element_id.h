#pragma once
// The map element id a scene object carries for the scripts.

#include <cstdint>

#include "engine/component.h"

namespace shell {

class MapElementId : public engine::Component {
  public:
    std::int32_t Eid = 0;
};

}  // namespace shell
