/*
 * Eases an object towards a target, one step per Update, until it is close enough to snap and
 * switch itself off. Begin reuses the component already on the object, so an object moved again is
 * retargeted from where it stands. Both springs share SpringLerp and the same snap distance; the
 * panel spring also feeds each step into the clip offset.
 */
#include <cmath>

#include "engine/scene_object.h"
#include "engine/time.h"
#include "engine/transform.h"
#include "toolkit/spring_panel.h"
#include "toolkit/spring_position.h"
#include "toolkit/toolkit_math.h"
#include "toolkit/ui_panel.h"

namespace toolkit {

SpringPosition* SpringPosition::Begin(engine::SceneObject& go, engine::Vector3 pos,
                                      float strength) {
    SpringPosition* sp = go.GetComponent<SpringPosition>();
    if (!sp) sp = go.AddComponent<SpringPosition>();
    sp->target = pos;
    sp->strength = strength;
    // Drops the callback of an earlier run, which would otherwise fire for the new target. Callers
    // set theirs after Begin returns.
    sp->onFinished = nullptr;
    sp->SetEnabled(true);
    return sp;
}

void SpringPosition::Update() {
    float dt = static_cast<float>(ignoreTimeScale ? engine::Time::UnscaledDeltaTime()
                                                  : engine::Time::DeltaTime());
    engine::Transform& t = GetTransform();
    engine::Vector3 next = SpringLerp(t.LocalPosition(), target, strength, dt);
    if ((next - target).Magnitude() < SpringPanel::kSnapDistance) {
        t.SetLocalPosition(target);
        SetEnabled(false);
        // Disabling comes first and the callback runs from a copy, because it may call Begin on
        // this object, which clears onFinished and enables the spring again.
        auto done = onFinished;
        if (done) done();
        return;
    }
    t.SetLocalPosition(next);
}

SpringPanel* SpringPanel::Begin(engine::SceneObject& go, engine::Vector3 pos, float strength) {
    SpringPanel* sp = go.GetComponent<SpringPanel>();
    if (!sp) sp = go.AddComponent<SpringPanel>();
    sp->target = pos;
    sp->strength = strength;
    sp->onFinished = nullptr;
    sp->SetEnabled(true);
    return sp;
}

void SpringPanel::Update() {
    Advance(static_cast<float>(engine::Time::UnscaledDeltaTime()));
}

void SpringPanel::Advance(float dt) {
    engine::Transform& t = GetTransform();
    engine::Vector3 before = t.LocalPosition();
    engine::Vector3 after = SpringLerp(before, target, strength, dt);
    bool arrived = (after - target).Magnitude() < kSnapDistance;
    // Snapping before the step is measured lets the clip offset take the last fraction too: a step
    // from 9 that snaps to 10 shifts it by exactly -1.
    if (arrived) after = target;
    t.SetLocalPosition(after);
    engine::Vector3 moved = after - before;
    if (UIPanel* panel = GetComponent<UIPanel>()) {
        engine::Vector2 co = panel->clipOffset();
        panel->SetClipOffset({co.x - moved.x, co.y - moved.y});
    }
    if (arrived) {
        SetEnabled(false);
        auto done = onFinished;
        if (done) done();
    }
}

}  // namespace toolkit
