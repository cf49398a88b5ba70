#pragma once
// A body the physics queries treat as moving: trigger events happen between the colliders of a
// rigidbody and trigger colliders (or a trigger on a rigidbody and any collider). Nothing is
// simulated; scripts and animations move the object.

#include "engine/class_description.h"
#include "engine/component.h"

namespace engine {

class Rigidbody : public Component {
  public:
    Rigidbody() { SetStepped(false); }

    bool isKinematic = false;
    bool useGravity = true;
    float mass = 1;

    template <class D>
    static void Describe(D& d) {
        d.Name("Rigidbody").Base(kClass<Component>);
        d.Field("isKinematic", &Rigidbody::isKinematic);
        d.Field("useGravity", &Rigidbody::useGravity);
        d.Field("mass", &Rigidbody::mass);
    }
};

}  // namespace engine
