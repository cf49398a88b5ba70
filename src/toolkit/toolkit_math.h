#pragma once
// Shared numbers of the toolkit: the nine pivots, springs and momentum on the engine clock.
//
// Springs (SpringPanel, SpringPosition, the scroll view's wheel): each frame the remaining
// distance shrinks by the factor exp(-strength × dt), so a spring of strength 13 leaves about
// 27 % of the way after 0.1 s, and the result does not depend on how the time is cut into
// frames. Momentum decays the same way at the scroll view's dampenStrength.

#include <cmath>

#include "engine/vector2.h"
#include "engine/vector3.h"

namespace toolkit {

// The nine pivots, in the toolkit's numbering.
enum class Pivot {
    TopLeft = 0,
    Top = 1,
    TopRight = 2,
    Left = 3,
    Center = 4,
    Right = 5,
    BottomLeft = 6,
    Bottom = 7,
    BottomRight = 8,
};

// Where the pivot lies as a fraction of the rectangle from its bottom-left corner.
engine::Vector2 GetPivotOffset(Pivot pivot);

// The share of a distance a spring of `strength` leaves after dt seconds.
inline float SpringRemaining(float strength, float dt) {
    return std::exp(-strength * dt);
}
inline float SpringLerp(float from, float to, float strength, float dt) {
    return to + (from - to) * SpringRemaining(strength, dt);
}
inline engine::Vector3 SpringLerp(engine::Vector3 from, engine::Vector3 to, float strength,
                                  float dt) {
    return to + (from - to) * SpringRemaining(strength, dt);
}

// Moves a momentum (units per second) on by dt while it decays at `strength`: returns the
// distance covered and leaves the decayed momentum in `velocity`.
inline engine::Vector3 DampenMomentum(engine::Vector3& velocity, float strength, float dt) {
    if (strength <= 0) return velocity * dt;
    float keep = SpringRemaining(strength, dt);
    engine::Vector3 moved = velocity * ((1 - keep) / strength);
    velocity = velocity * keep;
    return moved;
}

}  // namespace toolkit
