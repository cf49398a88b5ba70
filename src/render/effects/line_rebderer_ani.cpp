/*
 * Start lays posDian out as a straight line; Update then moves those stored points from where the
 * last frame left them and sends them to the renderer. Update does nothing while posDian is empty
 * or the renderer is gone.
 */
#include "render/effects/line_rebderer_ani.h"

#include <algorithm>
#include <cmath>

#include "engine/random.h"
#include "engine/scene_object.h"
#include "engine/time.h"

namespace shell {

// Twenty points have nineteen gaps, so DingDian (0, 0, 19) gives a step of (0, 0, 1).
engine::Vector3 LineRebdererAni::Step() const {
    // One point alone has no step to take.
    return lengthOfLineRenderer > 1 ? DingDian / static_cast<float>(lengthOfLineRenderer - 1)
                                    : engine::Vector3{};
}

engine::Quaternion LineRebdererAni::LineRotation() const {
    return engine::Quaternion::FromToRotation(engine::Vector3::Forward(), DingDian);
}

void LineRebdererAni::Start() {
    lineR = engine::Handle<engine::LineRenderer>(GetComponent<engine::LineRenderer>());
    startTime_ = engine::Time::CurrentTime();
    const int n = std::max(0, lengthOfLineRenderer);
    const engine::Vector3 s = Step();
    posDian.assign(static_cast<std::size_t>(n), engine::Vector3{});
    if (n > 0) posDian[0] = GetTransform().Position();
    for (int i = 1; i < n; ++i)
        posDian[static_cast<std::size_t>(i)] = posDian[0] + s * static_cast<float>(i);
    if (engine::LineRenderer* l = lineR.Get()) {
        l->SetPositionCount(n);
        l->SetPositions(posDian);
    }
    // Replaces any earlier value: in frames of 1 ms or longer, follow in Update reaches 1 and
    // points land on their target outright.
    GenSuiSpeed = 1000;
}

void LineRebdererAni::Update() {
    engine::LineRenderer* l = lineR.Get();
    if (!l || posDian.empty()) return;
    // Comes before Step and LineRotation, which both read DingDian.
    if (Follow) DingDian = GetTransform().Forward() * DingDianJuli;
    const engine::Vector3 s = Step();
    const engine::Quaternion R = LineRotation();
    const float t = static_cast<float>(engine::Time::CurrentTime() - startTime_);
    const float speed = RaoDongSpeed == 0 ? 0.001f : RaoDongSpeed;
    const float follow =
        std::min(1.0f, GenSuiSpeed * static_cast<float>(engine::Time::DeltaTime()));
    posDian[0] = GetTransform().Position();
    l->SetPosition(0, posDian[0]);
    // The renderer's count can differ from posDian's; the smaller keeps both indexes in range.
    const int n = std::min(static_cast<int>(posDian.size()), l->PositionCount());
    for (int i = 1; i < n; ++i) {
        const float wave = std::sin(t * speed + static_cast<float>(i));
        const engine::Vector3 sway =
            R * engine::Vector3{wave * PingPong.x, wave * PingPong.y, wave * PingPong.z};
        engine::Vector3& p = posDian[static_cast<std::size_t>(i)];
        // Point i - 1 has already moved this frame, so its sway and jitter carry on down the
        // strand.
        const engine::Vector3 target = posDian[static_cast<std::size_t>(i - 1)] + s + sway;
        p = engine::Vector3::Lerp(p, target, follow);
        p += R * engine::Vector3{engine::Random::Range(-SuiJi.x, SuiJi.x),
                                 engine::Random::Range(-SuiJi.y, SuiJi.y),
                                 engine::Random::Range(-SuiJi.z, SuiJi.z)};
        l->SetPosition(i, p);
    }
}

}  // namespace shell
