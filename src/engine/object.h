#pragma once
// Base of every engine object (scene objects, components, assets): a stable instance id and
// a life block that handles watch. The statics are the engine's object-wide operations and act
// on the current Runtime.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "base/handle.h"
#include "engine/handle.h"

namespace engine {

class Component;
class ObjectTemplate;
class SceneObject;
class Transform;
struct Quaternion;
struct Vector3;

class Object : public base::HandleTarget {
  public:
    Object() = default;
    ~Object() override = default;

    // Display name; scene objects keep their own, a component answers its object's name.
    virtual const std::string& Name() const = 0;

    // Destroys at the end of the current frame (or `delay` scaled seconds later). A scene object
    // takes its children and components with it. Null and already destroyed objects are ignored.
    static void Destroy(Object* object, double delay = 0);
    // Destroys at once: OnDisable and OnDestroy run inside this call and handles turn null; the
    // memory lives on until the end of the frame so a caller up the stack stays safe.
    static void DestroyImmediate(Object* object);
    // Keeps the object's whole hierarchy (its root) across single-mode scene loads.
    static void DontDestroyOnLoad(Object* object);

    // A deep copy of a live object (children and components; references inside the copied
    // hierarchy point into the copy, references outside keep their target). nullptr on failure.
    static SceneObject* Instantiate(const SceneObject& original, Transform* parent = nullptr,
                                    bool worldPositionStays = false);
    static SceneObject* Instantiate(const SceneObject& original, const Vector3& position,
                                    const Quaternion& rotation, Transform* parent = nullptr);
    // A new hierarchy from an object template; nullptr when it fails to build (the fault is
    // logged naming the template's source).
    static SceneObject* Instantiate(const ObjectTemplate& tmpl, Transform* parent = nullptr,
                                    bool worldPositionStays = false);

    // Every live component of type T on active objects (or on every object with includeInactive),
    // in scene order.
    template <class T>
    static std::vector<T*> FindObjectsOfType(bool includeInactive = false) {
        std::vector<T*> out;
        ForEachComponent(includeInactive, [&](Component* c) {
            if (auto* t = dynamic_cast<T*>(c)) out.push_back(t);
        });
        return out;
    }
    template <class T>
    static T* FindObjectOfType(bool includeInactive = false) {
        T* found = nullptr;
        ForEachComponent(includeInactive, [&](Component* c) {
            if (!found) found = dynamic_cast<T*>(c);
        });
        return found;
    }

    static void ForEachComponent(bool includeInactive, const std::function<void(Component*)>& fn);

  protected:
    // Objects other than scene objects and components (assets) release themselves here.
    virtual void DestroyAsset() { MarkDestroyed(); }
    friend class ObjectLifecycle;
};

}  // namespace engine
