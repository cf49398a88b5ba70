#pragma once
// Local-to-world mappings of transforms as one affine matrix, so UI geometry caches map many
// vertices without walking the parent chain for each.

#include "engine/quaternion.h"
#include "engine/vector2.h"
#include "engine/vector3.h"

namespace engine {

class Transform;

// A 3×4 matrix: rows r0..r2 times (x, y, z, 1).
struct Affine {
    float m[3][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}};

    static Affine Identity() { return {}; }
    // Rotation × scale, then the translation (what one transform's local values mean).
    static Affine FromTRS(const Vector3& t, const Quaternion& r, const Vector3& s);
    // The transform's local-to-world matrix, composed up its parent chain exactly as
    // Transform::TransformPoint composes it.
    static Affine LocalToWorld(const Transform& t);

    Vector3 MultiplyPoint(const Vector3& p) const {
        return {m[0][0] * p.x + m[0][1] * p.y + m[0][2] * p.z + m[0][3],
                m[1][0] * p.x + m[1][1] * p.y + m[1][2] * p.z + m[1][3],
                m[2][0] * p.x + m[2][1] * p.y + m[2][2] * p.z + m[2][3]};
    }
    Vector3 MultiplyVector(const Vector3& v) const {
        return {m[0][0] * v.x + m[0][1] * v.y + m[0][2] * v.z,
                m[1][0] * v.x + m[1][1] * v.y + m[1][2] * v.z,
                m[2][0] * v.x + m[2][1] * v.y + m[2][2] * v.z};
    }
    Affine operator*(const Affine& o) const;
    bool operator==(const Affine& o) const;
};

// The screen the UI lays out for: the current App's (the device profile's), else 1920 × 1080.
Vector2 CurrentScreenSize();

}  // namespace engine
