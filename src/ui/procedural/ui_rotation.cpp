/*
 * Turns the pointer's offset from the recorded press into a short rotation tween. The end of a
 * drag and a pause both reset recordPos to (0, 0), which OnDrag reads as no recorded press.
 */
#include "ui/procedural/ui_rotation.h"

#include <algorithm>

#include "engine/transform.h"
#include "tween/tweens.h"

namespace shell {

void UIRotation::OnPointerDown(engine::PointerEventData& data) {
    recordPos = data.position;
}

void UIRotation::OnDrag(engine::PointerEventData& data) {
    // A press another object took (a button on the card) does not tilt it.
    if (data.lastPress.Get()) return;
    const engine::Vector2 moved = data.position - recordPos;
    const bool idle = recordPos.x == 0 && recordPos.y == 0;
    // A dead zone, skipped while no press is recorded. The division is on integers: 15 gives 5
    // pixels, 14 gives 4.
    if (!idle && moved.Magnitude() <= static_cast<float>(value / 3)) return;
    const float limit = static_cast<float>(value);
    // 40 pixels to the right gives -10 degrees, and 60 or more stops at -15 for the default value.
    // std::clamp needs value not to be negative.
    const float yaw = std::clamp((recordPos.x - data.position.x) * kDegreesPerPixel, -limit, limit);
    const float pitch =
        std::clamp((recordPos.y - data.position.y) * kDegreesPerPixel, -limit, limit);
    tween::Tweens::LocalRotate(GetTransform(), {pitch, yaw, 0}, kTiltSeconds);
}

void UIRotation::OnEndDrag(engine::PointerEventData&) {
    recordPos = {};
    tween::Tweens::LocalRotateQuaternion(GetTransform(), engine::Quaternion::Identity(),
                                         kBackSeconds)
        ->SetEase(tween::Ease::OutBack);
}

void UIRotation::OnApplicationPause(bool) {
    recordPos = {};
    // Killed first, or a running tween could turn the element again after the reset.
    tween::Tweens::Kill(&GetTransform());
    GetTransform().SetLocalRotation(engine::Quaternion::Identity());
}

}  // namespace shell
