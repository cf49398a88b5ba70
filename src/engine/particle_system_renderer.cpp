/*
 * Covers the particles with a world-space box and hands them on as one draw item. With no system
 * or no particles, the bounds fall back to the base class and nothing is drawn.
 */
#include "engine/particle_system_renderer.h"

#include "engine/particle_system.h"
#include "engine/scene_object.h"

namespace engine {

const ParticleSystem* ParticleSystemRenderer::GetParticleSystem() const {
    return GetComponent<ParticleSystem>();
}

Bounds ParticleSystemRenderer::GetBounds() const {
    const ParticleSystem* s = GetParticleSystem();
    if (!s || s->Particles().empty()) return Renderer::GetBounds();
    // Starts at a real particle, so the box is not stretched to a point where none is.
    Bounds b{s->WorldPosition(s->Particles().front()), {}};
    for (const Particle& p : s->Particles()) {
        const Vector3 c = s->WorldPosition(p);
        const float r = p.startSize * 0.5f;
        b.Encapsulate(Bounds{c, {2 * r, 2 * r, 2 * r}});
    }
    return b;
}

void ParticleSystemRenderer::EmitDraws(const Camera& camera, DrawItems& out) const {
    const ParticleSystem* s = GetParticleSystem();
    if (!s || s->Particles().empty()) return;
    DrawItem item = BaseItem(camera, 0);
    if (!item.material) return;
    item.kind = DrawItem::Kind::Particles;
    // The item points at the system and copies no particles.
    item.particles = s;
    out.push_back(std::move(item));
}

}  // namespace engine
