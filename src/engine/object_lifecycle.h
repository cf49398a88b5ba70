#pragma once
// The life of scene objects and components: the object store, the flat per-frame step list in
// creation order, the list of components waiting for Start, deferred destroys and the
// graveyard that keeps destroyed objects' memory until the end of the frame. Removal from the
// step list leaves a hole that is closed, in order, at the end of the frame.

#include <cstdint>
#include <memory>
#include <string>
#include <typeindex>
#include <unordered_map>
#include <vector>

#include "engine/handle.h"
#include "engine/scene_object.h"

namespace engine {

class Clock;
class Component;
class Object;
class RoutineScheduler;
class Runtime;
class Scene;

class ObjectLifecycle {
  public:
    ObjectLifecycle(Runtime& runtime, Clock& clock);
    ~ObjectLifecycle();
    ObjectLifecycle(const ObjectLifecycle&) = delete;
    ObjectLifecycle& operator=(const ObjectLifecycle&) = delete;

    void SetScheduler(RoutineScheduler* scheduler) { scheduler_ = scheduler; }

    // A live, active root object of `scene`.
    SceneObject* CreateObject(std::string name, TransformKind kind, Scene& scene);
    // An object outside every scene with no life cycle yet, for the tree builder.
    std::unique_ptr<SceneObject> CreateStaged(std::string name, TransformKind kind);
    // Brings built objects to life: they join the store, the roots go to `scene` (or under
    // `parent`), components join the step list in tree order, and the active ones wake.
    // `objects` lists every object of the tree, parents before children; `roots` the tops.
    void Adopt(std::vector<std::unique_ptr<SceneObject>> objects,
               const std::vector<SceneObject*>& roots, Scene* scene, Transform* parent);
    // Deletes built objects that never came to life (a tree that failed to build).
    void Discard(std::vector<std::unique_ptr<SceneObject>> objects);

    void AttachComponent(SceneObject& owner, std::unique_ptr<Component> c);
    void SetActive(SceneObject& o, bool active);
    void SetEnabled(Component& c, bool enabled);
    // After a parent change: wakes or disables what the new parent's state implies.
    void RefreshActive(SceneObject& o);

    void Destroy(Object* object, double delay);
    void DestroyImmediate(Object* object);
    // Destroys every object of the scene (for unloads and shutdown).
    void DestroySceneObjects(Scene& scene);

    // Frame phases.
    void RunFixedUpdate();
    void RunStart();
    void RunUpdate();
    void RunLateUpdate();
    void RunGui();
    void RunDeferredDestroys();
    // Closes holes in the lists and frees the graveyard.
    void EndFrame();

    void BroadcastFocus(bool focused);
    void BroadcastPause(bool paused);
    void BroadcastQuit();

    // One T per runtime, made on first use and destroyed with the object lifecycle: the bookkeeping
    // that layers above keep per running game (the UI's lists of canvases, raycasters and panels),
    // so it needs no process-wide state and a test's second runtime starts clean.
    template <class T>
    T& Service() {
        auto& slot = services_[typeid(T)];
        if (!slot) slot = std::make_unique<ServiceHolder<T>>();
        return static_cast<ServiceHolder<T>&>(*slot).value;
    }

    std::size_t ObjectCount() const { return store_.size(); }
    std::size_t StepListSize() const { return steps_.size(); }
    const std::vector<std::unique_ptr<SceneObject>>& Objects() const { return store_; }

  private:
    void AddToStore(std::unique_ptr<SceneObject> o);
    std::unique_ptr<SceneObject> RemoveFromStore(SceneObject& o);
    void RegisterSteps(Component& c);
    void UpdateHierarchyActive(SceneObject& o, bool active);
    void Wake(Component& c);
    void Enable(Component& c);
    void Disable(Component& c);
    void DestroyObjectNow(SceneObject& o);
    void DestroyComponentNow(Component& c);
    void Detach(SceneObject& o);
    void Report(Component* c, const char* hook);
    template <class Fn>
    void Call(Component& c, const char* hook, Fn&& fn);
    template <class Fn>
    void ForEachRunnable(const char* hook, Fn&& fn);
    template <class Fn>
    void Broadcast(const char* hook, Fn&& fn);

    struct DeferredDestroy {
        Handle<Object> target;
        double due;
    };
    struct ServiceSlot {
        virtual ~ServiceSlot() = default;
    };
    template <class T>
    struct ServiceHolder : ServiceSlot {
        T value;
    };

    Runtime& runtime_;
    Clock& clock_;
    RoutineScheduler* scheduler_ = nullptr;
    std::vector<std::unique_ptr<SceneObject>> store_;
    std::vector<Component*> steps_;
    std::vector<Component*> pendingStart_;
    std::vector<DeferredDestroy> deferred_;
    std::vector<std::unique_ptr<Object>> graveyard_;
    bool stepsHoles_ = false;
    std::unordered_map<std::type_index, std::unique_ptr<ServiceSlot>> services_;
};

}  // namespace engine
