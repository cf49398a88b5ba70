#pragma once
// Pseudo-random numbers: a xorshift128 generator that a seed fully decides, so runs on the
// virtual clock repeat exactly. The statics use the current runtime's generator (seeded with 0
// unless InitState says otherwise); without a runtime they use a fresh one seeded with 0 each
// call. Effects that want their own sequence keep a RandomState.

#include <cstdint>

#include "engine/quaternion.h"
#include "engine/runtime.h"
#include "engine/vector2.h"
#include "engine/vector3.h"

namespace engine {

class RandomState {
  public:
    explicit RandomState(std::int32_t seed = 0) { InitState(seed); }
    void InitState(std::int32_t seed);

    std::uint32_t NextUInt();
    // In [0, 1], both ends included.
    float Value();
    // In [min, max], both ends included (min when max < min).
    float Range(float min, float max);
    // In [min, max): max itself never comes; min when max <= min.
    int Range(int min, int max);
    // Uniform in the ball of radius 1 / on its surface / in the disc of radius 1.
    Vector3 InsideUnitSphere();
    Vector3 OnUnitSphere();
    Vector2 InsideUnitCircle();
    Quaternion RotationUniform();

  private:
    std::uint32_t x_ = 0, y_ = 0, z_ = 0, w_ = 0;
};

class Random {
  public:
    static void InitState(std::int32_t seed);
    static float Value();
    static float Range(float min, float max);
    static int Range(int min, int max);
    static Vector3 InsideUnitSphere();
    static Vector3 OnUnitSphere();
    static Vector2 InsideUnitCircle();
    static Quaternion RotationUniform();
    // The current runtime's generator (nullptr without a runtime).
    static RandomState* Current();
};

// The runtime's own generator.
class RandomSystem : public RuntimeSystem {
  public:
    RandomState state;
};

}  // namespace engine
