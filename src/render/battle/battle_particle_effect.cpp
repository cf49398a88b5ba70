/*
 * Runs one effect through a cycle: Play activates and collects, Watch polls IsAlive once a frame,
 * and Destroy clears the systems and reports the end. _time, _maxTime and _isLoop, set up by Play
 * and Collect, decide when polling stops.
 */
#include "render/battle/battle_particle_effect.h"

#include <algorithm>

#include "engine/scene_object.h"
#include "engine/time.h"

namespace shell {

void BattleParticleEffect::Collect() {
    _isLoop = false;
    _particles.clear();
    for (engine::ParticleSystem* p :
         Owner().GetComponentsInChildren<engine::ParticleSystem>(false)) {
        _particles.emplace_back(p);
        // Looping systems only raise the flag. With two others of 1.5 s plus 0.5 s delay and 1 s
        // plus 0.2 s, a fresh effect gets _maxTime 2.
        if (p->loop)
            _isLoop = true;
        else
            _maxTime = std::max(_maxTime, p->Duration() + p->startDelay);
    }
}

void BattleParticleEffect::Play() {
    // Must precede Collect, whose search skips inactive objects.
    Owner().SetActive(true);
    Collect();
    if (_particles.empty()) return;
    for (auto& p : _particles)
        if (engine::ParticleSystem* s = p.Get()) s->Play();
    _time = 0;
    if (Owner().ActiveInHierarchy()) StartRoutine(Watch());
}

void BattleParticleEffect::PlayTarget(engine::Transform* target, engine::Vector3 localPos) {
    GetTransform().SetParent(target, false);
    GetTransform().SetLocalPosition(localPos);
    // Scale and rotation are reset so that nothing remains from an earlier attachment.
    GetTransform().SetLocalScale(engine::Vector3::One());
    GetTransform().SetLocalRotation(engine::Quaternion::Identity());
    Play();
}

bool BattleParticleEffect::IsAlive() {
    // Watch already calls this each frame; another caller in the same frame would make the clock
    // run double.
    _time += static_cast<float>(engine::Time::DeltaTime());
    if (_isLoop) return true;
    if (_maxTime > 0 && _time > _maxTime) return false;
    return std::any_of(_particles.begin(), _particles.end(),
                       [](const auto& p) { return p && p->IsAlive(); });
}

engine::Routine BattleParticleEffect::Watch() {
    while (IsAlive()) co_await engine::NextFrame{};
    Destroy();
}

void BattleParticleEffect::ClearAll() {
    for (auto& p : _particles)
        if (engine::ParticleSystem* s = p.Get()) s->Clear(true);
}

void BattleParticleEffect::Reset() {
    ClearAll();
}

void BattleParticleEffect::Destroy() {
    // Routines stop before the callback runs, so a Play made inside the callback keeps its new
    // Watch.
    StopAllRoutines();
    ClearAll();
    // A copy: the callback may set a new one or play the effect again.
    if (auto done = onPlayFinish) done();
}

void BattleParticleEffect::OnDestroy() {
    onPlayFinish = nullptr;
}

}  // namespace shell
