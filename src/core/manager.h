#pragma once
// Base of every manager: a component on the "GameManager" scene object, registered by name.
// Its first-frame and per-frame steps are the engine's Start and Update, empty here.

#include "core/base.h"

namespace shell {

class Manager : public Base {
  public:
    void Start() override {}
    void Update() override {}
};

}  // namespace shell
