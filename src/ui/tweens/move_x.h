#pragma once
// Pins the child "Image" at world x -1.5 and z 0, level with this object, every frame.

#include "engine/behaviour.h"
#include "engine/class_description.h"

namespace shell {

class MoveX : public engine::Behaviour {
  public:
    static constexpr float kX = -1.5f;

    void Start() override { Pin(); }
    void Update() override { Pin(); }

    template <class D>
    static void Describe(D& d) {
        d.Name("MoveX").Base(engine::kClass<engine::Behaviour>);
    }

  private:
    void Pin();
};

}  // namespace shell
