/*
 * Starts a decoration's particle systems from a list gathered once, after activation because the
 * search skips inactive objects. Systems destroyed since are passed over.
 */
#include "render/battle/battle_ui_effect.h"

#include "engine/scene_object.h"

namespace shell {

void BattleUIEffect::Play() {
    Owner().SetActive(true);
    if (!collected_) {
        collected_ = true;
        for (engine::ParticleSystem* p :
             Owner().GetComponentsInChildren<engine::ParticleSystem>(false))
            particles.emplace_back(p);
    }
    for (auto& p : particles)
        if (engine::ParticleSystem* s = p.Get()) s->Play();
}

}  // namespace shell
