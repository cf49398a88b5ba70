#pragma once
// A reusable particle effect of the battles: Play (optionally attached to a target) plays every
// particle system of the object and its active descendants and watches them each frame; when
// they are done (after the longest duration plus start delay of the systems that do not loop,
// or when no particle is left) the systems are cleared and onPlayFinish is called. The object
// stays as it is, so the effect can play again. A looping effect ends only by Destroy().

#include <functional>
#include <vector>

#include "engine/behaviour.h"
#include "engine/class_description.h"
#include "engine/particle_system.h"
#include "engine/routine.h"
#include "engine/transform.h"

namespace shell {

class BattleParticleEffect : public engine::Behaviour {
  public:
    void Play();
    void PlayTarget(engine::Transform* target, engine::Vector3 localPos);
    // Advances the effect's clock by the frame's time, then says whether it still plays.
    bool IsAlive();
    void Reset();
    // Ends the effect: its routines stop, its systems are cleared, onPlayFinish is called.
    virtual void Destroy();

    void OnDestroy() override;

    std::vector<engine::Handle<engine::ParticleSystem>> _particles;
    bool _isLoop = false;
    float _maxTime = 0;
    float _time = 0;
    std::function<void()> onPlayFinish;

    template <class D>
    static void Describe(D& d) {
        d.Name("BattleParticleEffect").Base(engine::kClass<engine::Behaviour>);
        d.Field("onPlayFinish", &BattleParticleEffect::onPlayFinish, engine::kScriptOnly);
        d.Field("_isLoop", &BattleParticleEffect::_isLoop, engine::kScriptOnlyReadOnly);
        d.Field("_maxTime", &BattleParticleEffect::_maxTime, engine::kScriptOnlyReadOnly);
        d.Field("_time", &BattleParticleEffect::_time, engine::kScriptOnlyReadOnly);
    }

  private:
    void Collect();
    void ClearAll();
    engine::Routine Watch();
};

}  // namespace shell
