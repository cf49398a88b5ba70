#pragma once
// A scene object (what the scripts call a GameObject): a name, its own active flag and the
// derived active-in-hierarchy flag, a layer and a tag, one transform (always its first
// component) and the components it owns. Create them with SceneObject::Create; the object lifecycle
// owns them and destroys them with Object::Destroy / DestroyImmediate.

#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "engine/component.h"
#include "engine/component_registry.h"
#include "engine/object.h"

namespace engine {

class Component;
class Scene;
class Transform;
class ObjectLifecycle;

enum class TransformKind { Plain, Rect };

class SceneObject final : public Object {
    struct PassKey {};

  public:
    // A new active root object in the current runtime's active scene (or in `scene`).
    static SceneObject* Create(std::string name = "New Game Object",
                               TransformKind kind = TransformKind::Plain, Scene* scene = nullptr);

    SceneObject(PassKey, ObjectLifecycle& lifecycle, std::string name, TransformKind kind);
    ~SceneObject() override;

    const std::string& Name() const override { return name_; }
    void SetName(std::string name) { name_ = std::move(name); }

    bool ActiveSelf() const { return activeSelf_; }
    bool ActiveInHierarchy() const { return activeInHierarchy_; }
    // Turning an object on wakes its components (Awake on the first time, OnEnable) and those
    // of its active descendants; turning it off disables them and stops their routines.
    void SetActive(bool active);

    int Layer() const { return layer_; }
    void SetLayer(int layer) { layer_ = layer; }
    const std::string& Tag() const { return tag_; }
    void SetTag(std::string tag) { tag_ = std::move(tag); }
    bool CompareTag(std::string_view tag) const { return tag_ == tag; }

    Transform& GetTransform() const { return *transform_; }
    // The scene the object's hierarchy belongs to (nullptr while it is being built).
    Scene* GetScene() const;
    ObjectLifecycle& Lifecycle() const { return lifecycle_; }
    bool IsDestroying() const { return destroyQueued_ || dying_; }

    // Adds a component; its Awake (and OnEnable) run inside this call when the object is active.
    template <class T, class... Args>
    T* AddComponent(Args&&... args) {
        static_assert(std::is_base_of_v<Component, T>, "components derive from engine::Component");
        RegisterClassOf<T>();
        auto c = std::make_unique<T>(std::forward<Args>(args)...);
        T* raw = c.get();
        Attach(std::move(c));
        return raw;
    }
    // By registered class name; nullptr (and an error line) for an unknown name.
    Component* AddComponent(std::string_view typeName);

    template <class T>
    T* GetComponent() const {
        for (auto& c : components_)
            if (auto* t = LiveAs<T>(c.get())) return t;
        return nullptr;
    }
    template <class T>
    std::vector<T*> GetComponents() const {
        std::vector<T*> out;
        for (auto& c : components_)
            if (auto* t = LiveAs<T>(c.get())) out.push_back(t);
        return out;
    }
    // This object first, then its descendants depth first in sibling order. Inactive ones are
    // searched only with includeInactive.
    template <class T>
    T* GetComponentInChildren(bool includeInactive = false) const {
        T* found = nullptr;
        VisitHierarchy(includeInactive, [&](const SceneObject& o) {
            found = o.GetComponent<T>();
            return found == nullptr;
        });
        return found;
    }
    template <class T>
    std::vector<T*> GetComponentsInChildren(bool includeInactive = false) const {
        std::vector<T*> out;
        VisitHierarchy(includeInactive, [&](const SceneObject& o) {
            for (T* t : o.GetComponents<T>()) out.push_back(t);
            return true;
        });
        return out;
    }
    // This object, then its parent, up to the root.
    template <class T>
    T* GetComponentInParent(bool includeInactive = false) const {
        for (const SceneObject* o = this; o; o = o->Parent()) {
            if (!includeInactive && !o->activeInHierarchy_) continue;
            if (T* t = o->GetComponent<T>()) return t;
        }
        return nullptr;
    }
    template <class T>
    std::vector<T*> GetComponentsInParent(bool includeInactive = false) const {
        std::vector<T*> out;
        for (const SceneObject* o = this; o; o = o->Parent()) {
            if (!includeInactive && !o->activeInHierarchy_) continue;
            for (T* t : o->GetComponents<T>()) out.push_back(t);
        }
        return out;
    }
    // The same lookups by registered class name (a class matches its registered subclasses).
    Component* GetComponent(std::string_view typeName) const;
    std::vector<Component*> GetComponents(std::string_view typeName) const;
    Component* GetComponentInChildren(std::string_view typeName,
                                      bool includeInactive = false) const;
    Component* GetComponentInParent(std::string_view typeName, bool includeInactive = false) const;

    // Destroys the first component of type T (at the end of the frame).
    template <class T>
    bool RemoveComponent() {
        if (T* t = GetComponent<T>()) {
            Object::Destroy(t);
            return true;
        }
        return false;
    }

    // Every component, the transform first, in the order they were added.
    const std::vector<std::unique_ptr<Component>>& Components() const { return components_; }

    // Calls the message handler `method` of every live component now; false when none took it.
    bool SendMessage(std::string_view method, const std::string& text = {});

    SceneObject* Parent() const;

    // The first active object with this name in the open scenes; a name with '/' is a path
    // from a root object ("init/RootUIContainer").
    static SceneObject* Find(std::string_view nameOrPath);
    static std::vector<SceneObject*> FindGameObjectsWithTag(std::string_view tag);
    static SceneObject* FindWithTag(std::string_view tag);

    // Visits this object and its descendants depth first; stops when fn returns false.
    template <class Fn>
    bool VisitHierarchy(bool includeInactive, Fn&& fn) const;

  private:
    friend class ObjectLifecycle;
    friend class Transform;
    friend class Scene;
    friend class TreeBuilder;

    template <class T>
    static T* LiveAs(Component* c);
    template <class T>
    static void RegisterClassOf();
    void Attach(std::unique_ptr<Component> c);

    ObjectLifecycle& lifecycle_;
    std::string name_;
    std::string tag_ = "Untagged";
    Transform* transform_ = nullptr;
    std::vector<std::unique_ptr<Component>> components_;
    Scene* scene_ = nullptr;  // meaningful on roots; children ask their root
    std::size_t storeIndex_ = SIZE_MAX;
    int layer_ = 0;
    bool activeSelf_ = true;
    bool activeInHierarchy_ = false;
    bool staged_ = false;  // being built from a template: no life cycle yet
    bool destroyQueued_ = false;
    bool dying_ = false;
};

}  // namespace engine

#include "engine/transform.h"

namespace engine {

template <class T>
T* Component::GetComponent() const {
    return owner_ ? owner_->GetComponent<T>() : nullptr;
}
template <class T>
T* Component::GetComponentInChildren(bool includeInactive) const {
    return owner_ ? owner_->GetComponentInChildren<T>(includeInactive) : nullptr;
}
template <class T>
T* Component::GetComponentInParent(bool includeInactive) const {
    return owner_ ? owner_->GetComponentInParent<T>(includeInactive) : nullptr;
}

template <class T>
T* SceneObject::LiveAs(Component* c) {
    if (!c || !c->IsAlive()) return nullptr;
    return dynamic_cast<T*>(c);
}

template <class T>
void SceneObject::RegisterClassOf() {
    // Also classes without a default constructor: they get a name, just no factory.
    ComponentRegistry::Instance().template Ensure<T>();
}

template <class Fn>
bool SceneObject::VisitHierarchy(bool includeInactive, Fn&& fn) const {
    if (!includeInactive && !activeInHierarchy_) return true;
    if (!IsAlive()) return true;
    if (!fn(*this)) return false;
    const Transform& t = *transform_;
    for (std::size_t i = 0; i < t.ChildCount(); ++i)
        if (!t.GetChild(i)->Owner().VisitHierarchy(includeInactive, fn)) return false;
    return true;
}

}  // namespace engine
