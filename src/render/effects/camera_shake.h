#pragma once
// Shakes its object (normally a camera) with decaying random offsets of position and rotation:
// each frame of a shake the pose is the start pose plus a random offset scaled by the
// intensity, which then falls by the decay; at 60 frames a second a shake lasts 2.5 s. When it
// ends the object keeps its last shaken pose. A debug button "Shake" starts one.

#include "engine/behaviour.h"
#include "engine/class_description.h"
#include "engine/quaternion.h"
#include "engine/vector3.h"

namespace shell {

class CameraShake : public engine::Behaviour {
  public:
    static constexpr float kDecay = 0.002f;
    static constexpr float kIntensity = 0.3f;

    engine::Vector3 originPosition;
    engine::Quaternion originRotation;
    float shake_decay = 0;
    float shake_intensity = 0;

    void Shake();
    void Update() override;
    void OnGUI() override;

    template <class D>
    static void Describe(D& d) {
        d.Name("CameraShake").Base(engine::kClass<engine::Behaviour>);
        d.Field("originPosition", &CameraShake::originPosition, engine::kScriptOnlyReadOnly);
        d.Field("originRotation", &CameraShake::originRotation, engine::kScriptOnlyReadOnly);
        d.Field("shake_decay", &CameraShake::shake_decay, engine::kScriptOnlyReadOnly);
        d.Field("shake_intensity", &CameraShake::shake_intensity, engine::kScriptOnlyReadOnly);
    }
};

}  // namespace shell
