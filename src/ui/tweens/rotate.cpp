/*
 * Keeps the running angles in its own field and writes all three back, so rotation set elsewhere
 * is overwritten on the next update.
 */
#include "ui/tweens/rotate.h"

#include "engine/time.h"
#include "engine/transform.h"

namespace shell {

void Rotate::Start() {
    angle = GetTransform().EulerAngles();
}

void Rotate::Update() {
    angle.y += kDegreesPerSecond * static_cast<float>(engine::Time::DeltaTime());
    GetTransform().SetEulerAngles(angle);
}

}  // namespace shell
