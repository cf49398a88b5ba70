/*
 * Shake stores the pose and sets the strength; Update then applies offsets until the strength
 * reaches zero.
 */
#include "render/effects/camera_shake.h"

#include "engine/gui.h"
#include "engine/random.h"
#include "engine/scene_object.h"

namespace shell {

void CameraShake::Shake() {
    originPosition = GetTransform().Position();
    originRotation = GetTransform().Rotation();
    shake_decay = kDecay;
    shake_intensity = kIntensity;
}

void CameraShake::Update() {
    if (shake_intensity <= 0) return;
    engine::Transform& t = GetTransform();
    // Offsets start from the stored pose, not the current one, so they do not add up over frames.
    t.SetPosition(originPosition + engine::Random::InsideUnitSphere() * shake_intensity);
    const float k = shake_intensity;
    // Each component moves on its own; the transform keeps the result a unit rotation.
    const float x = originRotation.x + engine::Random::Range(-k, k) * 0.2f;
    const float y = originRotation.y + engine::Random::Range(-k, k) * 0.2f;
    const float z = originRotation.z + engine::Random::Range(-k, k) * 0.2f;
    const float w = originRotation.w + engine::Random::Range(-k, k) * 0.2f;
    t.SetRotation({x, y, z, w});
    // The decay is per frame, not per second: about 150 frames, so 5 s at 30 frames a second.
    shake_intensity -= shake_decay;
}

void CameraShake::OnGUI() {
    if (engine::Gui::Button(engine::Rect(20, 40, 80, 20), "Shake")) Shake();
}

}  // namespace shell
