/*
 * Implements the xorshift128 generator and builds floats, integers, points and rotations on it.
 * NextUInt is the one source of bits, and each draw advances the state, so the number and order of
 * calls decide what comes later. The Random statics pass through WithState, which picks the
 * generator to use.
 */
#include "engine/random.h"

#include <cmath>

namespace engine {

void RandomState::InitState(std::int32_t seed) {
    // The usual initialisation of a xorshift128 state from one number.
    x_ = static_cast<std::uint32_t>(seed);
    // Unsigned products wrap modulo 2^32. Seed 0 still gives y_ = 1, which matters because an
    // all-zero state would produce zeros forever.
    y_ = x_ * 1812433253u + 1u;
    z_ = y_ * 1812433253u + 1u;
    w_ = z_ * 1812433253u + 1u;
}

std::uint32_t RandomState::NextUInt() {
    // Mixes the oldest word with the newest; the others move down one place.
    std::uint32_t t = x_ ^ (x_ << 11);
    x_ = y_;
    y_ = z_;
    z_ = w_;
    w_ = w_ ^ (w_ >> 19) ^ t ^ (t >> 8);
    return w_;
}

float RandomState::Value() {
    // 23 bits of mantissa: every value is exact, and both 0 and 1 can come.
    return static_cast<float>(NextUInt() & 0x7FFFFFu) / static_cast<float>(0x7FFFFFu);
}

float RandomState::Range(float min, float max) {
    // Returns without drawing, so the sequence does not advance.
    if (max < min) return min;
    const float t = Value();
    return min + (max - min) * t;
}

int RandomState::Range(int min, int max) {
    if (max <= min) return min;
    // Widened to 64 bits because the full int range overflows an int. Range(3, 7) has span 4; a
    // draw of 10 leaves 2 and gives 5.
    const std::uint64_t span =
        static_cast<std::uint64_t>(static_cast<std::int64_t>(max) - static_cast<std::int64_t>(min));
    return static_cast<int>(static_cast<std::int64_t>(min) +
                            static_cast<std::int64_t>(NextUInt() % span));
}

Vector3 RandomState::InsideUnitSphere() {
    // Rejection keeps the points uniform in the ball; it takes 1.9 tries on average.
    for (;;) {
        // Braces fix the evaluation order, so x, y and z take successive draws on every compiler.
        Vector3 p{Range(-1.0f, 1.0f), Range(-1.0f, 1.0f), Range(-1.0f, 1.0f)};
        if (p.SqrMagnitude() <= 1.0f) return p;
    }
}

Vector3 RandomState::OnUnitSphere() {
    for (;;) {
        Vector3 p = InsideUnitSphere();
        const float m = p.Magnitude();
        // Points near the centre are drawn again, as dividing by a tiny length would magnify
        // rounding or divide by zero.
        if (m > 1e-4f) return p / m;
    }
}

Vector2 RandomState::InsideUnitCircle() {
    for (;;) {
        Vector2 p{Range(-1.0f, 1.0f), Range(-1.0f, 1.0f)};
        if (p.x * p.x + p.y * p.y <= 1.0f) return p;
    }
}

Quaternion RandomState::RotationUniform() {
    // Shoemake's method: uniform over the rotations.
    const float u1 = Value(), u2 = Value() * 6.2831853f, u3 = Value() * 6.2831853f;
    // The squares of a and b add up to 1, so the result already has unit length apart from
    // rounding: u1 = 0.25 gives 0.866 and 0.5.
    const float a = std::sqrt(1 - u1), b = std::sqrt(u1);
    return Quaternion{a * std::sin(u2), a * std::cos(u2), b * std::sin(u3), b * std::cos(u3)}
        .Normalized();
}

RandomState* Random::Current() {
    auto* s = Runtime::CurrentSystem<RandomSystem>();
    return s ? &s->state : nullptr;
}

namespace {
template <class Fn>
auto WithState(Fn&& fn) {
    // Without a runtime, repeated calls start from the same state and return the same value.
    if (RandomState* s = Random::Current()) return fn(*s);
    RandomState fresh;
    return fn(fresh);
}
}  // namespace

void Random::InitState(std::int32_t seed) {
    // Without a runtime the seed has nowhere to go and is dropped.
    if (RandomState* s = Current()) s->InitState(seed);
}
float Random::Value() {
    return WithState([](RandomState& s) { return s.Value(); });
}
float Random::Range(float min, float max) {
    return WithState([&](RandomState& s) { return s.Range(min, max); });
}
int Random::Range(int min, int max) {
    return WithState([&](RandomState& s) { return s.Range(min, max); });
}
Vector3 Random::InsideUnitSphere() {
    return WithState([](RandomState& s) { return s.InsideUnitSphere(); });
}
Vector3 Random::OnUnitSphere() {
    return WithState([](RandomState& s) { return s.OnUnitSphere(); });
}
Vector2 Random::InsideUnitCircle() {
    return WithState([](RandomState& s) { return s.InsideUnitCircle(); });
}
Quaternion Random::RotationUniform() {
    return WithState([](RandomState& s) { return s.RotationUniform(); });
}

}  // namespace engine
