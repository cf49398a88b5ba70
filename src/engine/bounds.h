/*
 * Stores a box as centre and full size and works out its corners anew for each query. The
 * containment, overlap, growth, nearest-point and ray tests all start from Min and Max, so they
 * expect no negative size: that would put Min above Max, which std::clamp in ClosestPoint does not
 * allow. Growing rebuilds the box through FromMinMax.
 */
#pragma once
// An axis-aligned box given by its centre and its full size.

#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/ray.h"
#include "engine/vector3.h"

namespace engine {

struct Bounds {
    Vector3 center;
    Vector3 size;

    // Corners 0 and 4 on an axis give centre 2 and size 4.
    static Bounds FromMinMax(Vector3 min, Vector3 max) { return {(min + max) * 0.5f, max - min}; }

    Vector3 Extents() const { return size * 0.5f; }
    Vector3 Min() const { return center - Extents(); }
    Vector3 Max() const { return center + Extents(); }

    // Boundaries count as inside.
    bool Contains(Vector3 p) const {
        const Vector3 lo = Min(), hi = Max();
        return p.x >= lo.x && p.x <= hi.x && p.y >= lo.y && p.y <= hi.y && p.z >= lo.z &&
               p.z <= hi.z;
    }
    // Boxes that touch intersect.
    bool Intersects(const Bounds& o) const {
        const Vector3 a = Min(), b = Max(), c = o.Min(), d = o.Max();
        return a.x <= d.x && b.x >= c.x && a.y <= d.y && b.y >= c.y && a.z <= d.z && b.z >= c.z;
    }
    void Encapsulate(Vector3 p) {
        const Vector3 lo = Min(), hi = Max();
        *this = FromMinMax({std::min(lo.x, p.x), std::min(lo.y, p.y), std::min(lo.z, p.z)},
                           {std::max(hi.x, p.x), std::max(hi.y, p.y), std::max(hi.z, p.z)});
    }
    // Taking in the two opposite corners is enough, as each axis grows on its own.
    void Encapsulate(const Bounds& o) {
        Encapsulate(o.Min());
        Encapsulate(o.Max());
    }
    Vector3 ClosestPoint(Vector3 p) const {
        const Vector3 lo = Min(), hi = Max();
        return {std::clamp(p.x, lo.x, hi.x), std::clamp(p.y, lo.y, hi.y),
                std::clamp(p.z, lo.z, hi.z)};
    }
    // Zero for a point inside or on the boundary, since ClosestPoint then returns the point
    // itself.
    float SqrDistance(Vector3 p) const { return (ClosestPoint(p) - p).SqrMagnitude(); }

    // Slab test: true with the distance along the ray to where it enters the box (0 when the
    // origin is inside).
    bool IntersectRay(const Ray& ray, float& distance) const {
        const Vector3 lo = Min(), hi = Max();
        // Starting at 0 rejects a box wholly behind the origin, whose tMax turns negative.
        float tMin = 0, tMax = std::numeric_limits<float>::infinity();
        const float o[3] = {ray.origin.x, ray.origin.y, ray.origin.z};
        const float d[3] = {ray.direction.x, ray.direction.y, ray.direction.z};
        const float l[3] = {lo.x, lo.y, lo.z};
        const float h[3] = {hi.x, hi.y, hi.z};
        for (int i = 0; i < 3; ++i) {
            // A ray parallel to this slab would divide by almost zero, so the origin alone
            // decides.
            if (std::fabs(d[i]) < 1e-12f) {
                if (o[i] < l[i] || o[i] > h[i]) return false;
                continue;
            }
            float t1 = (l[i] - o[i]) / d[i], t2 = (h[i] - o[i]) / d[i];
            // A negative direction meets the high side first: slab 1..3, origin 5, direction -1
            // gives 4 and 2, swapped to 2 and 4.
            if (t1 > t2) std::swap(t1, t2);
            tMin = std::max(tMin, t1);
            tMax = std::min(tMax, t2);
            if (tMin > tMax) return false;
        }
        distance = tMin;
        return true;
    }
    bool IntersectRay(const Ray& ray) const {
        float d;
        return IntersectRay(ray, d);
    }

    constexpr bool operator==(const Bounds&) const = default;
};

}  // namespace engine
