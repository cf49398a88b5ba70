#pragma once
// A start-up component for guided test runs: the normal start-up, without the analytics,
// attribution and social services.

#include "engine/behaviour.h"
#include "engine/class_description.h"

namespace shell {

class TestGuideMain : public engine::Behaviour {
  public:
    template <class D>
    static void Describe(D& d) {
        d.Name("TestGuideMain").Base(engine::kClass<engine::Behaviour>);
    }

    // Adds the crash logger to its object; the test flag stays as it is.
    void Awake() override;
    void Start() override;
};

}  // namespace shell
