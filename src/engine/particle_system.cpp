/*
 * Simulates particles on the CPU. Play, Stop, Pause and the enable hooks only set state; time
 * passes in Advance, which LateUpdate feeds with scaled frame time and Simulate with a given span.
 * Advance moves and ages the living particles, then works out what the rate and the bursts owe for
 * the step and creates it through Emit and Spawn.
 */
#include "engine/particle_system.h"

#include <algorithm>
#include <cmath>
#include <sstream>
#include <string>

#include "engine/log.h"
#include "engine/scene_object.h"
#include "engine/time.h"

namespace engine {

namespace {
constexpr Vector3 kGravity{0, -9.81f, 0};
}

void ParticleSystem::SetDuration(float seconds) {
    // Written as a negation so that NaN is refused as well.
    if (!(seconds >= 0)) {
        std::ostringstream text;
        text << "ParticleSystem '" << Name() << "': duration " << seconds
             << " refused (a duration is 0 or more); 0 is used";
        Log::Warning(text.str());
        seconds = 0;
    }
    duration_ = seconds;
}

template <class Fn>
void ParticleSystem::ForHierarchy(bool withChildren, Fn&& fn) {
    // A system that is not awake yet acts on itself alone, without going through its owner.
    if (!withChildren || !IsAwake()) {
        fn(*this);
        return;
    }
    for (ParticleSystem* s : Owner().GetComponentsInChildren<ParticleSystem>(false)) fn(*s);
}

void ParticleSystem::PlayOne() {
    // Resuming only lifts the pause: elapsed time, emission carry and random sequence go on where
    // they were.
    if (paused_) {
        paused_ = false;
        return;
    }
    if (playing_) return;
    playing_ = true;
    emitting_ = true;
    elapsed_ = 0;
    cycleTime_ = 0;
    emitCarry_ = 0;
    // With a fixed seed, every fresh play repeats the same random sequence.
    random_.InitState(useAutoRandomSeed ? Random::Range(INT32_MIN, INT32_MAX) : randomSeed);
}

void ParticleSystem::Play(bool withChildren) {
    ForHierarchy(withChildren, [](ParticleSystem& s) { s.PlayOne(); });
}

void ParticleSystem::Stop(bool withChildren, ParticleSystemStopBehavior behavior) {
    ForHierarchy(withChildren, [behavior](ParticleSystem& s) {
        s.playing_ = false;
        // Lifting the pause lets particles that were left alive move on and die out.
        s.paused_ = false;
        s.emitting_ = false;
        if (behavior == ParticleSystemStopBehavior::StopEmittingAndClear) s.particles_.clear();
    });
}

void ParticleSystem::Pause(bool withChildren) {
    ForHierarchy(withChildren, [](ParticleSystem& s) {
        // An idle system is not marked, or its next Play would merely lift the pause and start
        // nothing.
        if (s.playing_ || !s.particles_.empty()) s.paused_ = true;
    });
}

void ParticleSystem::Clear(bool withChildren) {
    ForHierarchy(withChildren, [](ParticleSystem& s) { s.particles_.clear(); });
}

bool ParticleSystem::IsAlive(bool withChildren) const {
    auto alive = [](const ParticleSystem& s) { return s.playing_ || !s.particles_.empty(); };
    if (!withChildren || !IsAwake()) return alive(*this);
    for (const ParticleSystem* s : Owner().GetComponentsInChildren<ParticleSystem>(false))
        if (alive(*s)) return true;
    return false;
}

void ParticleSystem::OnEnable() {
    if (playOnAwake) PlayOne();
}

void ParticleSystem::OnDisable() {
    // Dropping the pause as well makes the next enable start a fresh play instead of resuming.
    playing_ = paused_ = emitting_ = false;
    particles_.clear();
}

void ParticleSystem::LateUpdate() {
    if (paused_) return;
    // A negative simulation speed counts as 0, so the system holds still.
    const float dt = static_cast<float>(Time::DeltaTime()) * std::max(0.0f, simulationSpeed);
    if (dt > 0) Advance(dt);
}

void ParticleSystem::Simulate(float seconds) {
    if (seconds > 0) Advance(seconds);
}

void ParticleSystem::Emit(int count) {
    // With maxParticles 1000 and 995 alive, Emit(10) creates 5. A negative count creates none.
    const int room = std::max(0, maxParticles - static_cast<int>(particles_.size()));
    for (int i = std::min(count, room); i > 0; --i) Spawn();
}

Vector3 ParticleSystem::WorldPosition(const Particle& p) const {
    if (simulationSpace == ParticleSystemSimulationSpace::World || !IsAwake()) return p.position;
    return GetTransform().TransformPoint(p.position);
}

void ParticleSystem::Spawn() {
    Particle p;
    Vector3 dir = random_.OnUnitSphere();
    // Volume grows with the cube of the radius, so the cube root spreads particles evenly through
    // the sphere: a random 0.125 lands at half the radius.
    p.position = dir * (shapeRadius * std::cbrt(random_.Value()));
    p.velocity = dir * startSpeed;
    p.startLifetime = p.remainingLifetime = startLifetime;
    p.startSize = startSize;
    p.startColor = startColor;
    // A world-space particle is placed once, here, and no longer follows the object. Local ones
    // are converted on reading, in WorldPosition.
    if (simulationSpace == ParticleSystemSimulationSpace::World && IsAwake()) {
        const Transform& t = GetTransform();
        p.position = t.TransformPoint(p.position);
        p.velocity = t.TransformDirection(p.velocity);
    }
    particles_.push_back(p);
}

void ParticleSystem::Advance(float dt) {
    // The particles alive at the start of the step move and age; then the step's emission.
    const Vector3 pull = kGravity * (gravityModifier * dt);
    // Survivors slide down over the expired ones in place, keeping their order.
    std::size_t kept = 0;
    for (std::size_t i = 0; i < particles_.size(); ++i) {
        Particle& p = particles_[i];
        p.remainingLifetime -= dt;
        if (p.remainingLifetime <= 0) continue;
        p.velocity += pull;
        p.position += p.velocity * dt;
        if (kept != i) particles_[kept] = p;
        ++kept;
    }
    particles_.resize(kept);
    // A stopped system gets this far, so its remaining particles still move and age.
    if (!playing_ || paused_) return;

    const float t0 = elapsed_;
    elapsed_ += dt;
    // With a delay of 1, a step from 0.9 to 1.1 emits only for its last 0.1 seconds: from is 0 and
    // to is 0.1.
    if (elapsed_ <= startDelay) return;
    // The step's stretch of emission time, counted from the end of the delay.
    const float from = std::max(t0, startDelay) - startDelay;
    float to = elapsed_ - startDelay;
    if (!loop) to = std::min(to, duration_);
    if (to > from && emitting_) {
        if (emissionRate > 0) {
            // At 10 per second, a 0.25 s step owes 2.5: two are emitted and 0.5 carries over.
            emitCarry_ += emissionRate * (to - from);
            // More than the system can hold is never owed (and never overflows an int).
            const float owed = std::min(std::floor(emitCarry_), static_cast<float>(maxParticles));
            emitCarry_ -= owed;
            // Drops whatever the cap above left over, and resets a NaN.
            if (!(emitCarry_ >= 0 && emitCarry_ < 1)) emitCarry_ = 0;
            Emit(static_cast<int>(owed));
        }
        if (duration_ > 0) {
            // With duration 5 and a burst at 1, a step from 5.9 to 6.1 gives k = ceil(0.98) = 1, a
            // moment at 6, and one emission. A moment exactly at `to` belongs to the next step, so
            // it does not fire twice.
            for (const ParticleBurst& b : bursts) {
                if (b.time < 0 || b.time >= duration_) continue;
                // Each cycle's moment of the burst that falls in [from, to).
                for (float k = std::ceil((from - b.time) / duration_); b.time + k * duration_ < to;
                     k += 1) {
                    if (!loop && k > 0) break;
                    // Checked again because rounding in the division can make k one too low.
                    if (b.time + k * duration_ >= from) Emit(b.count);
                }
            }
        }
    }
    if (loop) {
        cycleTime_ = duration_ > 0 ? std::fmod(to, duration_) : 0;
    } else {
        cycleTime_ = std::min(to, duration_);
        // Comes after the emission above, so the last stretch of the cycle still emits.
        if (to >= duration_) {
            // A system that does not loop stops emitting at the end of its cycle; its particles
            // live out their lifetimes.
            playing_ = false;
            emitting_ = false;
        }
    }
}

ParticleBurst FieldCodec<ParticleBurst>::Read(const base::Json& v, RefReader&) {
    // The keys are checked first because indexing a const JSON object by a missing key is
    // undefined. The count must be an integer in the JSON: 3.0 is refused.
    if (!v.is_object() || !v.contains("time") || !v.contains("count") || !v["time"].is_number() ||
        !v["count"].is_number_integer())
        throw FieldError("expected a burst {\"time\": seconds, \"count\": n}");
    return {v["time"].get<float>(), v["count"].get<int>()};
}

base::Json FieldCodec<ParticleBurst>::Write(const ParticleBurst& b, RefWriter&) {
    return base::Json{{"time", b.time}, {"count", b.count}};
}

}  // namespace engine
