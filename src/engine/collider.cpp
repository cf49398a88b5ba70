/*
 * Works out, for each collider shape, a world box around it and where a ray first meets it. Boxes
 * and meshes are tested in local space through RaycastLocal, so rotation and uneven scale need no
 * special handling; spheres and capsules are rebuilt in world space, where they stay round under
 * any scale. The solid shapes give no hit to a ray that starts inside them, while a mesh is a
 * surface that can be hit from both sides. A raycast writes to `hit` only when it returns true.
 * Enabling and disabling keep the shape's registration with Physics current.
 */
#include "engine/collider.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/mesh_renderer.h"
#include "engine/physics.h"
#include "engine/rigidbody.h"
#include "engine/scene_object.h"

namespace engine {

namespace {

float MaxAbs(Vector3 v) {
    return std::max({std::fabs(v.x), std::fabs(v.y), std::fabs(v.z)});
}

// Where a ray meets a sphere from outside: the smaller root ahead of the origin.
bool RaySphere(const Ray& ray, Vector3 c, float r, float& t) {
    // Solves t² + 2bt + cc = 0, which holds only for a direction of length one. From z = -5 along
    // +z towards a unit sphere at the origin, b = -5 and cc = 24, so disc = 1 and t = 4. A sphere
    // behind the origin gives a negative t and is refused.
    const Vector3 oc = ray.origin - c;
    const float b = Vector3::Dot(oc, ray.direction);
    const float cc = oc.SqrMagnitude() - r * r;
    if (cc <= 0) return false;  // the origin is inside
    const float disc = b * b - cc;
    if (disc < 0) return false;
    t = -b - std::sqrt(disc);
    return t >= 0;
}

}  // namespace

Collider::Collider() {
    SetStepped(false);
}

Collider::~Collider() = default;

void Collider::OnEnable() {
    if (Physics* p = Physics::Current()) p->Add(*this);
}

void Collider::OnDisable() {
    if (Physics* p = Physics::Current()) p->Remove(*this);
}

Rigidbody* Collider::AttachedRigidbody() const {
    return GetComponentInParent<Rigidbody>(true);
}

// Runs localHit on the ray in the collider's own space and completes the hit in the world.
// localHit must return the nearest t and a normal, both for the local ray it is given.
template <class LocalHit>
bool Collider::RaycastLocal(const Ray& ray, float maxDistance, RaycastHit& hit,
                            LocalHit&& localHit) const {
    const Matrix4x4 toWorld = GetTransform().LocalToWorldMatrix();
    const Matrix4x4 toLocal = toWorld.Inverse();
    if (toLocal == Matrix4x4{}) return false;  // a collapsed scale has no inside to hit
    const Vector3 o = toLocal.MultiplyPoint3x4(ray.origin);
    // Left unnormalized on purpose, so that t means the same in both spaces. At scale 2, a ray
    // from z = -10 meets a unit box's face at world z = -1: locally it runs from -5 at 0.5 per
    // unit to -0.5, again t = 9.
    const Vector3 d = toLocal.MultiplyVector(ray.direction);
    float t = 0;
    Vector3 localNormal;
    if (!localHit(o, d, t, localNormal) || t > maxDistance) return false;
    hit.distance = t;
    hit.point = ray.GetPoint(t);
    // Normals go to the world by the inverse transpose, which keeps them square to the surface.
    hit.normal = toLocal.Transpose().MultiplyVector(localNormal).Normalized();
    // The query is const, but the hit hands out a handle through which the collider can be
    // changed.
    hit.collider = Handle<Collider>(const_cast<Collider*>(this));
    return true;
}

Bounds BoxCollider::GetBounds() const {
    return TransformBounds({center, size}, GetTransform().LocalToWorldMatrix());
}

bool BoxCollider::Raycast(const Ray& ray, float maxDistance, RaycastHit& hit) const {
    // Each axis bounds the box by two planes. The ray is inside from the latest entry to the
    // earliest exit, and misses if that exit comes first. For a box of -1..1, origin (-3, -2, 0)
    // and direction (1, 1, 0), x gives 2..4 and y gives 1..3, so it enters at t = 2 through the
    // low x face.
    return RaycastLocal(ray, maxDistance, hit, [&](Vector3 o, Vector3 d, float& t, Vector3& n) {
        // A negative size would swap the minimum and maximum that the tests below rely on.
        const Bounds box{center, {std::fabs(size.x), std::fabs(size.y), std::fabs(size.z)}};
        if (box.Contains(o)) return false;
        const float oa[3] = {o.x, o.y, o.z}, da[3] = {d.x, d.y, d.z};
        const Vector3 lo = box.Min(), hi = box.Max();
        const float la[3] = {lo.x, lo.y, lo.z}, ha[3] = {hi.x, hi.y, hi.z};
        // Starting at 0 refuses a box behind the origin, whose exit is negative.
        float tMin = 0, tMax = std::numeric_limits<float>::infinity();
        int axis = -1;
        float sign = 0;
        for (int i = 0; i < 3; ++i) {
            // Parallel to these planes the ray cannot cross them, so it must already lie between
            // them; this also avoids dividing by zero.
            if (std::fabs(da[i]) < 1e-12f) {
                if (oa[i] < la[i] || oa[i] > ha[i]) return false;
                continue;
            }
            float t1 = (la[i] - oa[i]) / da[i], t2 = (ha[i] - oa[i]) / da[i];
            // Moving up the axis, the ray enters by the low face, whose normal is negative; moving
            // down, the times come swapped and it enters by the high face.
            float s = -1;
            if (t1 > t2) {
                std::swap(t1, t2);
                s = 1;
            }
            if (t1 > tMin) {
                tMin = t1;
                axis = i;
                sign = s;
            }
            tMax = std::min(tMax, t2);
            if (tMin > tMax) return false;
        }
        // No plane was crossed ahead of the origin, so there is no face to take a normal from.
        if (axis < 0) return false;
        t = tMin;
        n = {axis == 0 ? sign : 0, axis == 1 ? sign : 0, axis == 2 ? sign : 0};
        return true;
    });
}

Vector3 SphereCollider::WorldCenter() const {
    return GetTransform().TransformPoint(center);
}

float SphereCollider::WorldRadius() const {
    // The largest axis scale wins, so the shape stays a sphere: radius 0.5 under scale (1, 3, 2)
    // becomes 1.5.
    return std::fabs(radius) * MaxAbs(GetTransform().LossyScale());
}

Bounds SphereCollider::GetBounds() const {
    const float r = WorldRadius();
    return {WorldCenter(), {2 * r, 2 * r, 2 * r}};
}

bool SphereCollider::Raycast(const Ray& ray, float maxDistance, RaycastHit& hit) const {
    const Vector3 c = WorldCenter();
    float t = 0;
    if (!RaySphere(ray, c, WorldRadius(), t) || t > maxDistance) return false;
    hit.distance = t;
    hit.point = ray.GetPoint(t);
    hit.normal = (hit.point - c).Normalized();
    hit.collider = Handle<Collider>(const_cast<SphereCollider*>(this));
    return true;
}

// Gives the capsule as all points within r of the segment a-b, in world units. With direction 1
// (y), radius 0.5, height 2 and scale (1, 3, 2), r is 0.5 * 2 = 1 and half is 3 - 1 = 2. A height
// too short for its caps gives half = 0, so a equals b and the shape is a sphere.
void CapsuleCollider::WorldSegment(Vector3& a, Vector3& b, float& r) const {
    const Transform& tr = GetTransform();
    const Vector3 s = tr.LossyScale();
    const int axis = std::clamp(direction, 0, 2);
    const float sa[3] = {std::fabs(s.x), std::fabs(s.y), std::fabs(s.z)};
    r = std::fabs(radius) * std::max(sa[(axis + 1) % 3], sa[(axis + 2) % 3]);
    // The height counts the caps; the core segment is what is left, scaled along the axis.
    const float half = std::max(0.0f, std::fabs(height) * sa[axis] * 0.5f - r);
    const Vector3 axisLocal{axis == 0 ? 1.0f : 0.0f, axis == 1 ? 1.0f : 0.0f,
                            axis == 2 ? 1.0f : 0.0f};
    const Vector3 c = tr.TransformPoint(center);
    const Vector3 dir = tr.TransformDirection(axisLocal).Normalized();
    a = c - dir * half;
    b = c + dir * half;
}

Bounds CapsuleCollider::GetBounds() const {
    Vector3 a, b;
    float r = 0;
    WorldSegment(a, b, r);
    Bounds box{a, {2 * r, 2 * r, 2 * r}};
    // The side runs straight between the two end spheres, so a box around both holds the whole
    // capsule.
    box.Encapsulate(Bounds{b, {2 * r, 2 * r, 2 * r}});
    return box;
}

bool CapsuleCollider::Raycast(const Ray& ray, float maxDistance, RaycastHit& hit) const {
    Vector3 a, b;
    float r = 0;
    WorldSegment(a, b, r);
    const Vector3 ab = b - a;
    const float len2 = ab.SqrMagnitude();
    // Inside: closer to the core segment than the radius.
    {
        // The nearest point of the segment, as a fraction from a to b; a segment without length
        // uses a. A start exactly on the surface counts as inside.
        const float s =
            len2 > 0 ? std::clamp(Vector3::Dot(ray.origin - a, ab) / len2, 0.0f, 1.0f) : 0;
        if ((ray.origin - (a + ab * s)).SqrMagnitude() <= r * r) return false;
    }
    float best = std::numeric_limits<float>::infinity();
    Vector3 normal;
    // The side: the infinite cylinder, kept where it lies between the caps.
    if (len2 > 0) {
        const Vector3 axis = ab / std::sqrt(len2);
        const Vector3 oc = ray.origin - a;
        // Removing the parts along the axis leaves a ray against a circle of radius r, solved as a
        // quadratic in t.
        const Vector3 dPerp = ray.direction - axis * Vector3::Dot(ray.direction, axis);
        const Vector3 oPerp = oc - axis * Vector3::Dot(oc, axis);
        const float qa = dPerp.SqrMagnitude(), qb = 2 * Vector3::Dot(dPerp, oPerp),
                    qc = oPerp.SqrMagnitude() - r * r;
        const float disc = qb * qb - 4 * qa * qc;
        // A ray parallel to the axis has qa near 0 and can only enter through a cap.
        if (qa > 1e-12f && disc >= 0) {
            const float t = (-qb - std::sqrt(disc)) / (2 * qa);
            const float along = Vector3::Dot(oc + ray.direction * t, axis);
            // The sign of `along` is tested separately because squaring would lose it.
            if (t >= 0 && along >= 0 && along * along <= len2) {
                best = t;
                const Vector3 p = ray.GetPoint(t);
                normal = (p - (a + axis * along)).Normalized();
            }
        }
    }
    // Whole spheres are tested although only their outer halves are surface. A ray reaching an
    // inner half has already entered the capsule elsewhere, so keeping the smallest t discards
    // that point.
    for (const Vector3& cap : {a, b}) {
        float t = 0;
        if (RaySphere(ray, cap, r, t) && t < best) {
            best = t;
            normal = (ray.GetPoint(t) - cap).Normalized();
        }
    }
    if (!(best <= maxDistance)) return false;
    hit.distance = best;
    hit.point = ray.GetPoint(best);
    hit.normal = normal;
    hit.collider = Handle<Collider>(const_cast<CapsuleCollider*>(this));
    return true;
}

Bounds MeshCollider::GetBounds() const {
    const Mesh* mesh = sharedMesh.Get();
    // Without a mesh the box is empty and sits at the object's position.
    if (!mesh) return {GetTransform().Position(), {}};
    return TransformBounds(mesh->GetBounds(), GetTransform().LocalToWorldMatrix());
}

bool MeshCollider::Raycast(const Ray& ray, float maxDistance, RaycastHit& hit) const {
    const Mesh* mesh = sharedMesh.Get();
    if (!mesh || mesh->triangles.size() < 3) return false;
    return RaycastLocal(ray, maxDistance, hit, [&](Vector3 o, Vector3 d, float& t, Vector3& n) {
        float best = std::numeric_limits<float>::infinity();
        const auto& v = mesh->vertices;
        const auto& tri = mesh->triangles;
        // Indices left over after the last full triangle are ignored.
        for (std::size_t i = 0; i + 2 < tri.size(); i += 3) {
            // Möller–Trumbore, both faces.
            const Vector3 p0 = v[static_cast<std::size_t>(tri[i])];
            const Vector3 e1 = v[static_cast<std::size_t>(tri[i + 1])] - p0;
            const Vector3 e2 = v[static_cast<std::size_t>(tri[i + 2])] - p0;
            const Vector3 pv = Vector3::Cross(d, e2);
            const float det = Vector3::Dot(e1, pv);
            // A determinant near 0 means the ray runs along the triangle's plane or the triangle
            // has no area. Taking the absolute value lets both facings through.
            if (std::fabs(det) < 1e-12f) continue;
            const float inv = 1.0f / det;
            const Vector3 tv = o - p0;
            // u and w are the shares of e1 and e2 at the crossing; it is inside while neither is
            // negative and their sum is at most 1. For corners (0,0,0), (1,0,0), (0,1,0) and a ray
            // from (0.25, 0.25, -2) along +z, both are 0.25 and tt is 2.
            const float u = Vector3::Dot(tv, pv) * inv;
            if (u < 0 || u > 1) continue;
            const Vector3 qv = Vector3::Cross(tv, e1);
            const float w = Vector3::Dot(d, qv) * inv;
            if (w < 0 || u + w > 1) continue;
            const float tt = Vector3::Dot(e2, qv) * inv;
            // Triangles come in no order of distance, so all are tested and n is overwritten
            // whenever a nearer one is found.
            if (tt >= 0 && tt < best) {
                best = tt;
                n = Vector3::Cross(e1, e2).Normalized();
                if (Vector3::Dot(n, d) > 0) n = -n;  // the face the ray comes to
            }
        }
        if (!std::isfinite(best)) return false;
        t = best;
        return true;
    });
}

}  // namespace engine
