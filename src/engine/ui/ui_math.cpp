/*
 * Builds affine matrices from transforms and multiplies them, and reports the screen size UI
 * layout works with. LocalToWorld rests on FromTRS for each transform and on the product to chain
 * them.
 */
#include "engine/ui/ui_math.h"

#include <cmath>

#include "engine/app.h"
#include "engine/transform.h"
#include "engine/ui/event_camera.h"

namespace engine {

Vector2 CurrentScreenSize() {
    if (App* app = App::Current())
        return {static_cast<float>(app->Screen().Width()),
                static_cast<float>(app->Screen().Height())};
    return {1920, 1080};
}

Affine Affine::FromTRS(const Vector3& t, const Quaternion& r, const Vector3& s) {
    // The columns are the scaled, then rotated, unit axes; the translation is the fourth.
    Vector3 x = r * Vector3{s.x, 0, 0};
    Vector3 y = r * Vector3{0, s.y, 0};
    Vector3 z = r * Vector3{0, 0, s.z};
    Affine a;
    a.m[0][0] = x.x, a.m[0][1] = y.x, a.m[0][2] = z.x, a.m[0][3] = t.x;
    a.m[1][0] = x.y, a.m[1][1] = y.y, a.m[1][2] = z.y, a.m[1][3] = t.y;
    a.m[2][0] = x.z, a.m[2][1] = y.z, a.m[2][2] = z.z, a.m[2][3] = t.z;
    return a;
}

Affine Affine::LocalToWorld(const Transform& t) {
    Affine local = FromTRS(t.LocalPosition(), t.LocalRotation(), t.LocalScale());
    // The parent goes on the left, so a point passes through the local matrix first and the root's
    // last.
    return t.Parent() ? LocalToWorld(*t.Parent()) * local : local;
}

Affine Affine::operator*(const Affine& o) const {
    Affine r;
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 4; ++j) {
            float v = m[i][0] * o.m[0][j] + m[i][1] * o.m[1][j] + m[i][2] * o.m[2][j];
            // The implied bottom row is 0 0 0 1, so only the last column picks up this matrix's
            // translation.
            if (j == 3) v += m[i][3];
            r.m[i][j] = v;
        }
    }
    return r;
}

bool Affine::operator==(const Affine& o) const {
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 4; ++j)
            if (m[i][j] != o.m[i][j]) return false;
    return true;
}

}  // namespace engine
