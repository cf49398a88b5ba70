#pragma once
// A 2D polygon in its object's local x-y plane (points around its outline, shifted by
// offset): irregular hit areas for buttons. A point lies inside by the even-odd rule; points
// on an edge count as inside.

#include <vector>

#include "engine/behaviour.h"
#include "engine/class_description.h"
#include "engine/vector2.h"

namespace engine {

class PolygonCollider2D : public Behaviour {
  public:
    std::vector<Vector2> points;
    Vector2 offset;
    bool isTrigger = false;

    // Whether the world point (its x and y; z is taken on the collider's plane) is inside.
    bool OverlapPoint(Vector2 worldPoint) const;
    // The same test in the collider's local plane.
    bool ContainsLocal(Vector2 local) const;

    template <class D>
    static void Describe(D& d) {
        d.Name("PolygonCollider2D").Base(kClass<Behaviour>);
        d.Field("points", &PolygonCollider2D::points);
        d.Field("offset", &PolygonCollider2D::offset);
        d.Field("isTrigger", &PolygonCollider2D::isTrigger);
    }
};

}  // namespace engine
