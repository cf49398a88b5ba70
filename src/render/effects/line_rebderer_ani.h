#pragma once
// Animates the line renderer on its object as a swaying, jittering strand of points running
// from the object towards an end point (DingDian, relative to the first point), optionally
// pointing along the object's forward axis. Point 0 sits on the object; each further point
// follows the one before it plus one step and a sine sway, then jitters; sway and jitter are
// turned by the rotation from the forward axis to the line's direction.

#include <vector>

#include "engine/behaviour.h"
#include "engine/class_description.h"
#include "engine/line_renderer.h"
#include "engine/quaternion.h"
#include "engine/vector3.h"

namespace shell {

class LineRebdererAni : public engine::Behaviour {
  public:
    int lengthOfLineRenderer = 20;
    engine::Vector3 DingDian;
    engine::Vector3 SuiJi;
    engine::Vector3 PingPong;
    float GenSuiSpeed = 3;
    float RaoDongSpeed = 0.1f;
    bool Follow = false;
    float DingDianJuli = 1;
    engine::Handle<engine::LineRenderer> lineR;
    std::vector<engine::Vector3> posDian;

    void Start() override;
    void Update() override;

    // The rotation turning the forward axis (0, 0, 1) to the line's direction.
    engine::Quaternion LineRotation() const;

    template <class D>
    static void Describe(D& d) {
        d.Name("LineRebdererAni").Base(engine::kClass<engine::Behaviour>);
        d.Field("lengthOfLineRenderer", &LineRebdererAni::lengthOfLineRenderer);
        d.Field("DingDian", &LineRebdererAni::DingDian);
        d.Field("SuiJi", &LineRebdererAni::SuiJi);
        d.Field("PingPong", &LineRebdererAni::PingPong);
        d.Field("GenSuiSpeed", &LineRebdererAni::GenSuiSpeed);
        d.Field("RaoDongSpeed", &LineRebdererAni::RaoDongSpeed);
        d.Field("Follow", &LineRebdererAni::Follow);
        d.Field("DingDianJuli", &LineRebdererAni::DingDianJuli);
        d.Field("posDian", &LineRebdererAni::posDian, engine::kScriptOnlyReadOnly);
    }

  private:
    engine::Vector3 Step() const;
    double startTime_ = 0;
};

}  // namespace shell
