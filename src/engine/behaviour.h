#pragma once
// A component that can be switched on and off. Turning it off calls OnDisable and stops its
// per-frame steps; turning it back on calls OnEnable (and Start, next frame, if it never ran).

#include "engine/scene_object.h"

namespace engine {

class Behaviour : public Component {
  public:
    bool Enabled() const { return enabled_; }
    void SetEnabled(bool enabled);
};

}  // namespace engine
