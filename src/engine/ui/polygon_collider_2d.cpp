/*
 * Tests whether a point lies in a polygon by counting edge crossings. OverlapPoint brings a world
 * point into local space and passes it to ContainsLocal, which removes the offset and walks the
 * outline.
 */
#include "engine/ui/polygon_collider_2d.h"

#include <cmath>

#include "engine/transform.h"

namespace engine {

bool PolygonCollider2D::ContainsLocal(Vector2 p) const {
    p = p - offset;
    std::size_t n = points.size();
    if (n < 3) return false;
    bool inside = false;
    for (std::size_t i = 0, j = n - 1; i < n; j = i++) {
        Vector2 a = points[i], b = points[j];
        // On the edge a-b (within rounding): inside.
        float cross = (b.x - a.x) * (p.y - a.y) - (b.y - a.y) * (p.x - a.x);
        // The cross product grows with edge length, so the tolerance does too. The range checks
        // reject points on the line beyond the edge's ends.
        if (std::fabs(cross) <= 1e-4f * (std::fabs(b.x - a.x) + std::fabs(b.y - a.y) + 1) &&
            p.x >= std::fmin(a.x, b.x) - 1e-4f && p.x <= std::fmax(a.x, b.x) + 1e-4f &&
            p.y >= std::fmin(a.y, b.y) - 1e-4f && p.y <= std::fmax(a.y, b.y) + 1e-4f)
            return true;
        // Differing sides rule out horizontal edges, so the division never meets zero.
        if ((a.y > p.y) != (b.y > p.y) && p.x < (b.x - a.x) * (p.y - a.y) / (b.y - a.y) + a.x)
            inside = !inside;
    }
    return inside;
}

bool PolygonCollider2D::OverlapPoint(Vector2 worldPoint) const {
    const Transform& t = GetTransform();
    Vector3 local = t.InverseTransformPoint({worldPoint.x, worldPoint.y, t.Position().z});
    return ContainsLocal({local.x, local.y});
}

}  // namespace engine
