#pragma once
// A start-up component for guided test runs: the normal start-up, without the analytics,
// attribution and social services.

#include "engine/behaviour.h"

namespace shell {

class TestGuideMain : public engine::Behaviour {
  public:
    void Start() override;
};

}  // namespace shell
