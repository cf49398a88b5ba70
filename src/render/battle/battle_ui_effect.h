#pragma once
// Plays every particle system of a UI decoration.

#include <vector>

#include "engine/behaviour.h"
#include "engine/class_description.h"
#include "engine/particle_system.h"

namespace shell {

class BattleUIEffect : public engine::Behaviour {
  public:
    // Activates the object; the first time it also collects the particle systems of the
    // object and its active descendants. Starts every one.
    void Play();

    std::vector<engine::Handle<engine::ParticleSystem>> particles;

    template <class D>
    static void Describe(D& d) {
        d.Name("BattleUIEffect").Base(engine::kClass<engine::Behaviour>);
    }

  private:
    bool collected_ = false;
};

}  // namespace shell
