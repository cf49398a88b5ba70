#pragma once
// The manager registry: one process-wide map from a fixed name to the one manager object, and
// the scene object "GameManager" on which every manager lives. Main thread only.

#include <map>
#include <stdexcept>
#include <string>
#include <string_view>

#include "base/handle.h"
#include "engine/component.h"
#include "engine/log.h"
#include "engine/object.h"
#include "engine/scene_object.h"

namespace shell {

// Raised when a registered object is not of the type the caller asked for.
class ManagerTypeError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

class Facade {
  public:
    Facade() { InitFramework(); }
    virtual ~Facade() = default;
    Facade(const Facade&) = delete;
    Facade& operator=(const Facade&) = delete;

    // Creates a component of type T on the manager host and registers it under `name`, unless
    // the name is taken (then the existing entry is kept; it must be a T).
    template <class T>
    T* AddManager(std::string_view name) {
        auto& reg = Managers();
        auto it = reg.find(std::string(name));
        if (it != reg.end() && it->second) return CheckedCast<T>(it->second.Get(), name);
        engine::SceneObject* host = ManagerHost();
        if (!host)
            throw std::runtime_error("no scene object named \"GameManager\" to host the managers");
        T* manager = host->AddComponent<T>();
        reg[std::string(name)] = base::Handle<engine::Object>(manager);
        return manager;
    }

    // Registers an existing object unless the name is already taken.
    void AddManager(std::string_view name, engine::Object* object);

    // The object registered under `name` as a T, or nullptr when none is registered.
    template <class T>
    T* GetManager(std::string_view name) const {
        auto& reg = Managers();
        auto it = reg.find(std::string(name));
        if (it == reg.end() || !it->second) return nullptr;
        return CheckedCast<T>(it->second.Get(), name);
    }

    // Destroys a component manager and frees its name; unknown names are ignored.
    void RemoveManager(std::string_view name);

    // The scene object that hosts the managers, looked up by name on first need and cached.
    static engine::SceneObject* ManagerHost();

  protected:
    virtual void InitFramework() {}

  private:
    template <class T>
    static T* CheckedCast(engine::Object* o, std::string_view name) {
        if (auto* t = dynamic_cast<T*>(o)) return t;
        throw ManagerTypeError("manager \"" + std::string(name) +
                               "\" is not of the requested type");
    }
    static std::map<std::string, base::Handle<engine::Object>, std::less<>>& Managers();
    static base::Handle<engine::SceneObject>& CachedHost();
};

}  // namespace shell
