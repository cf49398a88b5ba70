#pragma once
// Ease curves: progress t from 0 to 1 in, eased progress out (out-back overshoots a little
// above 1 before settling; out-bounce bounces at the end).

namespace tween {

enum class Ease {
    // The library's default (Tweens::defaultEase) at the moment the tween is made.
    Unset = 0,
    Linear = 1,
    InQuad = 2,
    OutQuad = 3,
    InOutQuad = 4,
    InCubic = 5,
    OutCubic = 6,
    InOutCubic = 7,
    OutBack = 8,
    OutBounce = 9,
};

float Evaluate(Ease ease, float t);

}  // namespace tween
