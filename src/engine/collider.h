#pragma once
// Colliders: shapes the physics queries see. Overlaps (trigger events) use each collider's
// world box (its bounds); raycasts hit the exact shape: a box, a sphere, a capsule or a mesh's
// triangles (both faces), never one whose inside the ray starts in (boxes, spheres, capsules).
// A collider belongs to the rigidbody on its object or its nearest parent that has one.

#include <vector>

#include "engine/behaviour.h"
#include "engine/bounds.h"
#include "engine/class_description.h"
#include "engine/mesh.h"
#include "engine/ray.h"

namespace engine {

class Collider;
class Rigidbody;

struct RaycastHit {
    Vector3 point;
    Vector3 normal;
    float distance = 0;
    Handle<Collider> collider;
};

class Collider : public Behaviour {
  public:
    Collider();
    ~Collider() override;

    bool isTrigger = false;

    // The world box around the shape.
    virtual Bounds GetBounds() const = 0;
    // The nearest point where the ray meets the shape within maxDistance; false when none.
    virtual bool Raycast(const Ray& ray, float maxDistance, RaycastHit& hit) const = 0;
    Rigidbody* AttachedRigidbody() const;

    void OnEnable() override;
    void OnDisable() override;

    template <class D>
    static void Describe(D& d) {
        d.Name("Collider").Base(kClass<Behaviour>);
        d.Field("isTrigger", &Collider::isTrigger);
    }

  protected:
    // Casts in the object's own space, where the shape is simple: the ray's parameter is the
    // same there as in the world, so distances stay world distances.
    template <class LocalHit>
    bool RaycastLocal(const Ray& ray, float maxDistance, RaycastHit& hit,
                      LocalHit&& localHit) const;
};

class BoxCollider : public Collider {
  public:
    Vector3 center;
    Vector3 size{1, 1, 1};

    Bounds GetBounds() const override;
    bool Raycast(const Ray& ray, float maxDistance, RaycastHit& hit) const override;

    template <class D>
    static void Describe(D& d) {
        d.Name("BoxCollider").Base(kClass<Collider>);
        d.Field("center", &BoxCollider::center);
        d.Field("size", &BoxCollider::size);
    }
};

class SphereCollider : public Collider {
  public:
    Vector3 center;
    float radius = 0.5f;

    // The world centre and radius (the radius grows with the largest scale axis).
    Vector3 WorldCenter() const;
    float WorldRadius() const;

    Bounds GetBounds() const override;
    bool Raycast(const Ray& ray, float maxDistance, RaycastHit& hit) const override;

    template <class D>
    static void Describe(D& d) {
        d.Name("SphereCollider").Base(kClass<Collider>);
        d.Field("center", &SphereCollider::center);
        d.Field("radius", &SphereCollider::radius);
    }
};

class CapsuleCollider : public Collider {
  public:
    Vector3 center;
    float radius = 0.5f;
    float height = 2;
    // The axis it stands along: 0 x, 1 y, 2 z.
    int direction = 1;

    // The world ends of its core segment and its world radius.
    void WorldSegment(Vector3& a, Vector3& b, float& r) const;

    Bounds GetBounds() const override;
    bool Raycast(const Ray& ray, float maxDistance, RaycastHit& hit) const override;

    template <class D>
    static void Describe(D& d) {
        d.Name("CapsuleCollider").Base(kClass<Collider>);
        d.Field("center", &CapsuleCollider::center);
        d.Field("radius", &CapsuleCollider::radius);
        d.Field("height", &CapsuleCollider::height);
        d.Field("direction", &CapsuleCollider::direction);
    }
};

class MeshCollider : public Collider {
  public:
    Handle<Mesh> sharedMesh;

    Bounds GetBounds() const override;
    bool Raycast(const Ray& ray, float maxDistance, RaycastHit& hit) const override;

    template <class D>
    static void Describe(D& d) {
        d.Name("MeshCollider").Base(kClass<Collider>);
        d.Field("sharedMesh", &MeshCollider::sharedMesh);
    }
};

}  // namespace engine
