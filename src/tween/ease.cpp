/*
 * Maps progress to eased progress with one closed formula per curve; it keeps no state and does
 * not clamp t.
 */
#include "tween/ease.h"

namespace tween {

float Evaluate(Ease ease, float t) {
    switch (ease) {
        case Ease::Unset:
        case Ease::Linear:
            return t;
        case Ease::InQuad:
            return t * t;
        case Ease::OutQuad:
            return t * (2 - t);
        case Ease::InOutQuad:
            return t < 0.5f ? 2 * t * t : 1 - (2 - 2 * t) * (2 - 2 * t) / 2;
        case Ease::InCubic:
            return t * t * t;
        case Ease::OutCubic: {
            float u = 1 - t;
            return 1 - u * u * u;
        }
        case Ease::InOutCubic: {
            if (t < 0.5f) return 4 * t * t * t;
            float u = 2 - 2 * t;
            return 1 - u * u * u / 2;
        }
        case Ease::OutBack: {
            // The overshoot constant that peaks about 10 % past the end.
            const float s = 1.70158f;
            float u = t - 1;
            // At t = 0, u is -1 and the sum is 1 - 2.70158 + 1.70158 = 0, so the curve begins at
            // the start value.
            return 1 + (s + 1) * u * u * u + s * u * u;
        }
        case Ease::OutBounce: {
            // k is 2.75 squared, so the first arc reaches 1 at t = 1 / 2.75. Each later arc dips
            // to its added constant and climbs back to 1.
            const float k = 7.5625f;
            if (t < 1 / 2.75f) return k * t * t;
            if (t < 2 / 2.75f) {
                t -= 1.5f / 2.75f;
                return k * t * t + 0.75f;
            }
            if (t < 2.5f / 2.75f) {
                t -= 2.25f / 2.75f;
                return k * t * t + 0.9375f;
            }
            t -= 2.625f / 2.75f;
            return k * t * t + 0.984375f;
        }
    }
    return t;
}

}  // namespace tween
