#pragma once
// Draws the live particles of the ParticleSystem on the same object as camera-facing sprites
// with its material.

#include "engine/renderer.h"

namespace engine {

class ParticleSystem;

class ParticleSystemRenderer : public Renderer {
  public:
    const ParticleSystem* GetParticleSystem() const;

    Bounds GetBounds() const override;
    void EmitDraws(const Camera& camera, DrawItems& out) const override;

    template <class D>
    static void Describe(D& d) {
        d.Name("ParticleSystemRenderer").Base(kClass<Renderer>);
    }
};

}  // namespace engine
