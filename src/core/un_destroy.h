#pragma once
// Keeps its scene object (with its whole hierarchy) alive across scene loads, from the
// object's first frame on.

#include "engine/behaviour.h"

namespace shell {

class UnDestroy : public engine::Behaviour {
  public:
    void Start() override;
};

}  // namespace shell
