#pragma once
// Spins its object about the world y axis at 100 degrees per second (scaled time), from the
// angles it had on its first frame.

#include "engine/behaviour.h"
#include "engine/class_description.h"
#include "engine/vector3.h"

namespace shell {

class Rotate : public engine::Behaviour {
  public:
    static constexpr float kDegreesPerSecond = 100;

    engine::Vector3 angle;

    void Start() override;
    void Update() override;

    template <class D>
    static void Describe(D& d) {
        d.Name("Rotate").Base(engine::kClass<engine::Behaviour>);
        d.Field("angle", &Rotate::angle, engine::kScriptOnly);
    }
};

}  // namespace shell
