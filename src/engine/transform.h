#pragma once
// Position, rotation and scale of a scene object, local to its parent, and the hierarchy
// itself: the parent and the children in sibling order. World values are composed from the
// parents on demand (no shear: the world scale is the product of the local scales).

#include <cstdint>
#include <string_view>
#include <vector>

#include "engine/component.h"
#include "engine/matrix4x4.h"
#include "engine/quaternion.h"
#include "engine/vector3.h"

namespace engine {

class Transform : public Component {
  public:
    Transform();
    ~Transform() override;

    virtual Vector3 LocalPosition() const { return localPosition_; }
    virtual void SetLocalPosition(const Vector3& p) {
        localPosition_ = p;
        MarkChanged();
    }
    Quaternion LocalRotation() const { return localRotation_; }
    void SetLocalRotation(const Quaternion& q) {
        localRotation_ = q.Normalized();
        MarkChanged();
    }
    Vector3 LocalEulerAngles() const { return localRotation_.EulerAngles(); }
    void SetLocalEulerAngles(const Vector3& e) {
        localRotation_ = Quaternion::Euler(e);
        MarkChanged();
    }
    Vector3 LocalScale() const { return localScale_; }
    void SetLocalScale(const Vector3& s) {
        localScale_ = s;
        MarkChanged();
    }

    Vector3 Position() const;
    void SetPosition(const Vector3& p);
    Quaternion Rotation() const;
    void SetRotation(const Quaternion& q);
    Vector3 EulerAngles() const { return Rotation().EulerAngles(); }
    void SetEulerAngles(const Vector3& e) { SetRotation(Quaternion::Euler(e)); }
    Vector3 LossyScale() const;

    Vector3 TransformPoint(const Vector3& local) const;
    Vector3 InverseTransformPoint(const Vector3& world) const;
    Vector3 TransformDirection(const Vector3& local) const { return Rotation() * local; }
    Vector3 InverseTransformDirection(const Vector3& world) const {
        return Quaternion::Inverse(Rotation()) * world;
    }
    // The object's axes in the world: forward is its z axis, up its y, right its x.
    Vector3 Forward() const { return Rotation() * Vector3::Forward(); }
    Vector3 Up() const { return Rotation() * Vector3::Up(); }
    Vector3 Right() const { return Rotation() * Vector3::Right(); }
    // Turns the forward axis towards a world point.
    void LookAt(const Vector3& target, const Vector3& worldUp = Vector3::Up()) {
        SetRotation(Quaternion::LookRotation(target - Position(), worldUp));
    }
    // From the object's own space to the world's, parents included, and back.
    Matrix4x4 LocalToWorldMatrix() const;
    Matrix4x4 WorldToLocalMatrix() const { return LocalToWorldMatrix().Inverse(); }
    void Translate(const Vector3& delta) { SetLocalPosition(LocalPosition() + delta); }
    void Rotate(const Vector3& eulerDegrees) {
        localRotation_ = (localRotation_ * Quaternion::Euler(eulerDegrees)).Normalized();
        MarkChanged();
    }

    Transform* Parent() const { return parent_; }
    // Moves the object under `parent` (nullptr: a root of its scene), last among the siblings.
    // With worldPositionStays the world position, rotation and scale are kept; otherwise the
    // local ones. Parenting under oneself or a descendant is refused (false, logged).
    bool SetParent(Transform* parent, bool worldPositionStays = true);
    Transform& Root();
    std::size_t ChildCount() const { return children_.size(); }
    Transform* GetChild(std::size_t index) const {
        return index < children_.size() ? children_[index] : nullptr;
    }
    const std::vector<Transform*>& Children() const { return children_; }
    // The child reached by a '/'-separated path of names, inactive objects included.
    Transform* Find(std::string_view path) const;
    bool IsChildOf(const Transform& ancestor) const;

    std::size_t GetSiblingIndex() const;
    void SetSiblingIndex(std::size_t index);
    void SetAsFirstSibling() { SetSiblingIndex(0); }
    void SetAsLastSibling() { SetSiblingIndex(SIZE_MAX); }
    // Destroys every child (at the end of the frame).
    void DestroyChildren();

    // Grows whenever this transform or one of its ancestors moves, turns, scales, changes its
    // rectangle, its parent or its place among its siblings: what caches of world geometry (the
    // UI's) compare instead of recomputing world positions every frame.
    std::uint64_t ChangeCount() const { return changeCount_; }

  protected:
    // Counts a change of this transform and of every descendant.
    void MarkChanged();

    Vector3 localPosition_;
    Quaternion localRotation_;
    Vector3 localScale_ = Vector3::One();

  private:
    friend class ObjectLifecycle;
    friend class SceneObject;
    std::vector<Transform*>& SiblingList();

    Transform* parent_ = nullptr;
    std::vector<Transform*> children_;
    std::uint64_t changeCount_ = 0;
};

}  // namespace engine
