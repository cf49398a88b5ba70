#pragma once
// The component singleton the platform services share: GetInstance() creates, on first
// request, a scene object named "Singleton-" followed by the class name, keeps it across scene
// loads, adds the component and remembers it. Once the application has begun to quit, nothing
// is created any more (the instance is returned while it lives, none otherwise), so a service
// asked for from a quit hook cannot outlive the shutdown.
//
//     class IAPManagerAndroid : public ComponentSingleton<IAPManagerAndroid> { ... };
//     IAPManagerAndroid* m = IAPManagerAndroid::GetInstance();

#include <string>

#include "core/app_facade.h"
#include "engine/behaviour.h"
#include "engine/component_registry.h"
#include "engine/handle.h"
#include "engine/object.h"
#include "engine/scene_object.h"

namespace shell {

template <class T>
class ComponentSingleton : public engine::Behaviour {
  public:
    static T* GetInstance() {
        if (T* existing = _instance.Get()) return existing;
        if (_isShuttingDown || AppFacade::isShuttingDown) return nullptr;
        const std::string& name = engine::ComponentRegistry::Instance().Describe<T>().Name();
        engine::SceneObject* host = engine::SceneObject::Create("Singleton-" + name);
        engine::Object::DontDestroyOnLoad(host);
        _instance = host->AddComponent<T>();
        return _instance.Get();
    }
    // The instance when one lives, without creating it.
    static T* Existing() { return _instance.Get(); }

    void OnApplicationQuit() override { _isShuttingDown = true; }
    // The quit is over for this class once its instance is gone: a later application in the
    // same process (the next start of a test, say) may create it again. While the quit lasts,
    // AppFacade::isShuttingDown still refuses.
    void OnDestroy() override {
        T* live = _instance.Get();
        if (!live || live == static_cast<T*>(this)) _isShuttingDown = false;
    }

    static inline engine::Handle<T> _instance;
    // Set when the application quits; cleared when the instance is destroyed.
    static inline bool _isShuttingDown = false;
};

}  // namespace shell
