#pragma once
// The box a toolkit object is hit in: `center` and `size` in the object's local space. The UI
// camera hits it where the pointer's ray crosses the plane z = center.z inside the box's x-y
// extent. Widgets with autoResizeBoxCollider keep it the size of their rectangle.

#include "engine/behaviour.h"
#include "engine/class_description.h"
#include "engine/vector3.h"

namespace toolkit {

class BoxCollider : public engine::Behaviour {
  public:
    engine::Vector3 center;
    engine::Vector3 size{1, 1, 1};
    bool isTrigger = false;

    void OnEnable() override;
    void OnDisable() override;

    template <class D>
    static void Describe(D& d) {
        d.Name("BoxCollider").Base(engine::kClass<engine::Behaviour>);
        d.Field("center", &BoxCollider::center);
        d.Field("size", &BoxCollider::size);
        d.Field("isTrigger", &BoxCollider::isTrigger);
    }
};

}  // namespace toolkit
