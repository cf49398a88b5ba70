#pragma once
// Drives one player slot of the fog plane's shader: each frame its own object is projected to
// the screen by the main camera and a ray through that point finds the ground (physics layer 8,
// within 1000 units); the hit point goes to the plane's material as "_Player<Number>_Pos".

#include <string>

#include "engine/behaviour.h"
#include "engine/camera.h"
#include "engine/class_description.h"
#include "engine/transform.h"

namespace shell {

class FogOfWarPlayer : public engine::Behaviour {
  public:
    static constexpr int kGroundLayerMask = 1 << 8;
    static constexpr float kReach = 1000;

    engine::Handle<engine::Transform> FogOfWarPlane;
    int Number = 1;

    // The material property this player drives.
    std::string PropertyName() const { return "_Player" + std::to_string(Number) + "_Pos"; }

    void Start() override;
    void Update() override;

    template <class D>
    static void Describe(D& d) {
        d.Name("FogOfWarPlayer").Base(engine::kClass<engine::Behaviour>);
        d.Field("FogOfWarPlane", &FogOfWarPlayer::FogOfWarPlane);
        d.Field("Number", &FogOfWarPlayer::Number);
    }

  private:
    engine::Handle<engine::Camera> _camera;
};

}  // namespace shell
