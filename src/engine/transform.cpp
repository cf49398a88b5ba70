/*
 * Computes world position, rotation and scale from local values by walking up the parents at each
 * call, and keeps parent_, the parents' children_ and the scene's root list in agreement. World
 * setters convert their value into the parent's space and store it as a local one. Positions are
 * read through the virtual LocalPosition, so a subclass can supply its own. MarkChanged passes a
 * change down the subtree, because the descendants' world values depend on it.
 */
#include "engine/transform.h"

#include <algorithm>

#include "engine/log.h"
#include "engine/object_lifecycle.h"
#include "engine/scene.h"
#include "engine/scene_object.h"

namespace engine {

Transform::Transform() {
    SetStepped(false);
}

Transform::~Transform() = default;

Vector3 Transform::TransformPoint(const Vector3& v) const {
    // Scales, rotates, then moves, the order of TRS. With scale 2, no rotation and position (10,
    // 0, 0), the point (1, 0, 0) becomes (12, 0, 0).
    Vector3 p = localRotation_ * Vector3::Scale(localScale_, v) + LocalPosition();
    return parent_ ? parent_->TransformPoint(p) : p;
}

Vector3 Transform::InverseTransformPoint(const Vector3& w) const {
    // Undoes the steps in reverse, so the parents come first and this transform's own scale last.
    Vector3 p = parent_ ? parent_->InverseTransformPoint(w) : w;
    return Vector3::InverseScale(Quaternion::Inverse(localRotation_) * (p - LocalPosition()),
                                 localScale_);
}

Matrix4x4 Transform::LocalToWorldMatrix() const {
    Matrix4x4 local = Matrix4x4::TRS(LocalPosition(), localRotation_, localScale_);
    return parent_ ? parent_->LocalToWorldMatrix() * local : local;
}

Vector3 Transform::Position() const {
    return parent_ ? parent_->TransformPoint(LocalPosition()) : LocalPosition();
}

void Transform::SetPosition(const Vector3& p) {
    SetLocalPosition(parent_ ? parent_->InverseTransformPoint(p) : p);
}

Quaternion Transform::Rotation() const {
    // Normalizing keeps rounding errors from building up along a deep chain.
    return parent_ ? (parent_->Rotation() * localRotation_).Normalized() : localRotation_;
}

void Transform::SetRotation(const Quaternion& q) {
    // World rotation is parent * local, so the local one is the parent's inverse * q.
    localRotation_ = (parent_ ? Quaternion::Inverse(parent_->Rotation()) * q : q).Normalized();
    MarkChanged();
}

void Transform::MarkChanged() {
    ++changeCount_;
    for (Transform* c : children_) c->MarkChanged();
}

Vector3 Transform::LossyScale() const {
    return parent_ ? Vector3::Scale(parent_->LossyScale(), localScale_) : localScale_;
}

Transform& Transform::Root() {
    Transform* t = this;
    while (t->parent_) t = t->parent_;
    return *t;
}

bool Transform::IsChildOf(const Transform& ancestor) const {
    // The walk starts at this transform, so it counts as a child of itself; SetParent needs that
    // to refuse itself as parent.
    for (const Transform* t = this; t; t = t->parent_)
        if (t == &ancestor) return true;
    return false;
}

bool Transform::SetParent(Transform* parent, bool worldPositionStays) {
    // The sibling order stays as it is here; the object isn't moved to the end.
    if (parent == parent_) return true;
    SceneObject& o = Owner();
    // A cycle would keep Root and the other upward walks from ever ending.
    if (parent && parent->IsChildOf(*this)) {
        Log::Error("SetParent: '" + o.Name() +
                   "' can't become a child of itself or of its own descendant");
        return false;
    }
    if (parent && (parent->Owner().staged_ != o.staged_ || parent->Owner().IsDestroying() ||
                   !parent->IsAlive())) {
        Log::Error("SetParent: '" + parent->Owner().Name() + "' can't take children now");
        return false;
    }
    Vector3 wp, ws;
    Quaternion wr;
    // Must be read while the old parent is still linked, since the getters go through parent_.
    if (worldPositionStays) {
        wp = Position();
        wr = Rotation();
        ws = LossyScale();
    }
    Scene* scene = o.GetScene();
    if (parent_) {
        auto& sib = parent_->children_;
        if (auto it = std::find(sib.begin(), sib.end(), this); it != sib.end()) sib.erase(it);
    } else if (o.scene_) {
        o.scene_->RemoveRoot(&o);
    }
    parent_ = parent;
    if (parent)
        parent->children_.push_back(this);
    else if (scene)
        scene->AddRoot(&o);
    if (worldPositionStays) {
        // World scale 2 under a parent of world scale 4 gives a local scale of 0.5.
        localScale_ = parent ? Vector3::InverseScale(ws, parent->LossyScale()) : ws;
        SetRotation(wr);
        SetPosition(wp);
    }
    MarkChanged();
    o.Lifecycle().RefreshActive(o);
    return true;
}

Transform* Transform::Find(std::string_view path) const {
    const Transform* t = this;
    while (!path.empty()) {
        std::size_t slash = path.find('/');
        std::string_view name = path.substr(0, slash);
        path = slash == std::string_view::npos ? std::string_view{} : path.substr(slash + 1);
        // An empty segment fails, as in "/a" or "a//b", but "a/" finds a, and an empty path
        // returns this transform.
        if (name.empty()) return nullptr;
        const Transform* next = nullptr;
        for (Transform* c : t->children_) {
            // The first live child of that name is taken for good: if it lacks the rest of the
            // path, later siblings of the same name aren't tried.
            if (c->IsAlive() && c->Owner().Name() == name) {
                next = c;
                break;
            }
        }
        if (!next) return nullptr;
        t = next;
    }
    return const_cast<Transform*>(t);
}

std::size_t Transform::GetSiblingIndex() const {
    if (parent_) {
        auto& sib = parent_->children_;
        return static_cast<std::size_t>(std::find(sib.begin(), sib.end(), this) - sib.begin());
    }
    if (Scene* s = Owner().scene_) {
        auto& roots = s->RootObjects();
        return static_cast<std::size_t>(std::find(roots.begin(), roots.end(), &Owner()) -
                                        roots.begin());
    }
    return 0;
}

void Transform::SetSiblingIndex(std::size_t index) {
    if (parent_) {
        auto& sib = parent_->children_;
        // Removed before inserting, so index is the final place: moving A to 1 in A, B, C gives B,
        // A, C. An index past the end, such as SIZE_MAX, means last.
        sib.erase(std::find(sib.begin(), sib.end(), this));
        sib.insert(sib.begin() + static_cast<std::ptrdiff_t>(std::min(index, sib.size())), this);
    } else if (Scene* s = Owner().scene_) {
        SceneObject* o = &Owner();
        s->RemoveRoot(o);
        s->AddRoot(o, index);
    }
    MarkChanged();
}

void Transform::DestroyChildren() {
    // The loop relies on Destroy leaving children_ unchanged while it runs.
    for (Transform* c : children_) Object::Destroy(&c->Owner());
}

}  // namespace engine
