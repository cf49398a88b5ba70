#pragma once
// A particle system: emits particles over a duration (looping or once, after a start delay),
// at a rate and in bursts, from a sphere, and moves them on the engine clock until their
// lifetime ends. No GPU is involved: the particles are plain numbers that tests, effects and a
// rasterizer (through the object's ParticleSystemRenderer) read.
//
// Each frame, in its late step, a playing system advances by the frame's scaled time times its
// simulation speed. With playOnAwake it starts playing whenever it becomes enabled; turning it
// off stops it and clears its particles. Play, Stop, Pause and Clear act on the system and, by
// default, on every particle system of its active descendants too.

#include <cstdint>
#include <vector>

#include "engine/class_description.h"
#include "engine/color.h"
#include "engine/component.h"
#include "engine/field_codec.h"
#include "engine/random.h"
#include "engine/vector3.h"

namespace engine {

enum class ParticleSystemSimulationSpace { Local = 0, World = 1 };
enum class ParticleSystemStopBehavior { StopEmittingAndClear = 0, StopEmitting = 1 };

struct Particle {
    // In the system's space (its object's, or the world's for a world-space system).
    Vector3 position;
    Vector3 velocity;
    float startLifetime = 0;
    float remainingLifetime = 0;
    float startSize = 1;
    Color startColor;
};

struct ParticleBurst {
    float time = 0;  // seconds into each cycle
    int count = 0;
    constexpr bool operator==(const ParticleBurst&) const = default;
};

class ParticleSystem : public Component {
  public:
    ParticleSystem() = default;

    // Seconds of one emission cycle. Negative values are refused with a warning (0 is used).
    float Duration() const { return duration_; }
    void SetDuration(float seconds);

    bool loop = true;
    bool playOnAwake = true;
    float startDelay = 0;
    float startLifetime = 5;
    float startSpeed = 5;
    float startSize = 1;
    Color startColor = Color::White();
    // Multiplies the world's gravity (0, -9.81, 0).
    float gravityModifier = 0;
    int maxParticles = 1000;
    // Multiplies the time the system advances by (0 holds it still).
    float simulationSpeed = 1;
    ParticleSystemSimulationSpace simulationSpace = ParticleSystemSimulationSpace::Local;
    // Particles per second while emitting, and bursts within each cycle.
    float emissionRate = 10;
    std::vector<ParticleBurst> bursts;
    // Particles start inside a sphere of this radius and move outwards from its centre.
    float shapeRadius = 1;
    // The seed of the system's own random sequence; with useAutoRandomSeed each play takes one
    // from the engine's random source instead.
    int randomSeed = 0;
    bool useAutoRandomSeed = true;

    void Play(bool withChildren = true);
    void Stop(bool withChildren = true,
              ParticleSystemStopBehavior behavior = ParticleSystemStopBehavior::StopEmitting);
    void Pause(bool withChildren = true);
    void Clear(bool withChildren = true);
    // Emits `count` particles now, whether playing or not.
    void Emit(int count);
    // Advances the system (not its children) by `seconds` of its own time, as if that much time
    // had passed at simulation speed 1.
    void Simulate(float seconds);

    // Whether it still has particles or will emit more (with its children: any of them).
    bool IsAlive(bool withChildren = true) const;
    bool IsPlaying() const { return playing_ && !paused_; }
    bool IsPaused() const { return paused_; }
    bool IsStopped() const { return !playing_ && !paused_ && particles_.empty(); }
    bool IsEmitting() const { return playing_ && !paused_ && emitting_; }
    int ParticleCount() const { return static_cast<int>(particles_.size()); }
    // Seconds into the current cycle.
    float Time() const { return cycleTime_; }
    const std::vector<Particle>& Particles() const { return particles_; }
    // A particle's position in the world.
    Vector3 WorldPosition(const Particle& p) const;

    void OnEnable() override;
    void OnDisable() override;
    void LateUpdate() override;

    template <class D>
    static void Describe(D& d) {
        d.Name("ParticleSystem").Base(kClass<Component>);
        d.Property("duration", &ParticleSystem::Duration, &ParticleSystem::SetDuration);
        d.Field("loop", &ParticleSystem::loop);
        d.Field("playOnAwake", &ParticleSystem::playOnAwake);
        d.Field("startDelay", &ParticleSystem::startDelay);
        d.Field("startLifetime", &ParticleSystem::startLifetime);
        d.Field("startSpeed", &ParticleSystem::startSpeed);
        d.Field("startSize", &ParticleSystem::startSize);
        d.Field("startColor", &ParticleSystem::startColor);
        d.Field("gravityModifier", &ParticleSystem::gravityModifier);
        d.Field("maxParticles", &ParticleSystem::maxParticles);
        d.Field("simulationSpeed", &ParticleSystem::simulationSpeed);
        d.Field("simulationSpace", &ParticleSystem::simulationSpace);
        d.Field("emissionRate", &ParticleSystem::emissionRate);
        d.Field("bursts", &ParticleSystem::bursts);
        d.Field("shapeRadius", &ParticleSystem::shapeRadius);
        d.Field("randomSeed", &ParticleSystem::randomSeed);
        d.Field("useAutoRandomSeed", &ParticleSystem::useAutoRandomSeed);
    }

  private:
    template <class Fn>
    void ForHierarchy(bool withChildren, Fn&& fn);
    void PlayOne();
    void Advance(float dt);
    void Spawn();

    std::vector<Particle> particles_;
    RandomState random_;
    float duration_ = 5;
    float elapsed_ = 0;    // since Play, the delay included
    float cycleTime_ = 0;  // into the current cycle
    float emitCarry_ = 0;  // the fraction of a particle the rate owes
    bool playing_ = false;
    bool paused_ = false;
    bool emitting_ = false;
};

template <>
struct FieldCodec<ParticleBurst> {
    static ParticleBurst Read(const base::Json& v, RefReader&);
    static base::Json Write(const ParticleBurst& b, RefWriter&);
};

}  // namespace engine
