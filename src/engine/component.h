#pragma once
// A component: behaviour attached to a scene object, called by the frame loop through the
// virtual hooks below.
//
// Life cycle (what calls what):
//   Awake      inside AddComponent when the object is active in the hierarchy; on an inactive
//              object, when the object first becomes active. Runs once, also for a disabled
//              behaviour. Nothing else runs before it.
//   OnEnable   right after Awake, and on every later transition to active-and-enabled.
//   Start      once, in the first frame that begins after the component became active and
//              enabled (a component made during another one's Update starts next frame and is
//              not updated in the frame that made it).
//   FixedUpdate, Update, LateUpdate, OnGUI
//              each frame while started, active and enabled, in creation order.
//   OnDisable  on every transition away from active-and-enabled (disable, deactivate, destroy).
//   OnDestroy  once, when destroyed, if Awake ran.
//   OnApplicationFocus/Pause/Quit
//              to every awoken, live component, in creation order.
// An exception escaping a hook is reported through Runtime::ReportException and the frame
// goes on.
//
// Routines run on a component: StartRoutine runs the routine up to its first wait at once;
// they stop when the component is destroyed or its object becomes inactive (disabling a
// behaviour does not stop them), and StartRoutine on an inactive object logs an error and
// starts nothing.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/object.h"
#include "engine/routine.h"

namespace engine {

class SceneObject;
class Transform;

class Component : public Object {
  public:
    Component() = default;
    ~Component() override;

    // The object this component is on. Valid from Awake on (not inside the constructor).
    SceneObject& Owner() const { return *owner_; }
    Transform& GetTransform() const;
    const std::string& Name() const override;
    // The registered class name (see ComponentRegistry), or the C++ class name.
    std::string_view TypeName() const;

    // Active in the hierarchy, enabled, live: what the per-frame steps require (plus Start).
    bool IsActiveAndEnabled() const { return liveEnabled_; }
    bool IsAwake() const { return awoken_; }
    bool HasStarted() const { return started_; }
    // True from Destroy until the component is gone.
    bool IsDestroying() const { return destroyQueued_ || dying_; }

    // Shortcuts to the owner's lookups (defined in scene_object.h).
    template <class T>
    T* GetComponent() const;
    template <class T>
    T* GetComponentInChildren(bool includeInactive = false) const;
    template <class T>
    T* GetComponentInParent(bool includeInactive = false) const;

    // Routines (see routine.h). A routine started here stops with this component.
    template <class T>
    RoutineHandle StartRoutine(BasicRoutine<T> routine) {
        return StartRoutineFrame(routine.Release());
    }
    void StopRoutine(const RoutineHandle& routine);
    void StopAllRoutines();

    // A host message or SendMessage arrives here. The default looks the method up in the
    // class's message table (ComponentRegistry::Class::Message); returns whether it was handled.
    virtual bool ReceiveMessage(std::string_view method, const std::string& text);

    // Life-cycle hooks; see above.
    virtual void Awake() {}
    virtual void OnEnable() {}
    virtual void Start() {}
    virtual void Update() {}
    virtual void FixedUpdate() {}
    virtual void LateUpdate() {}
    virtual void OnGUI() {}
    virtual void OnDisable() {}
    virtual void OnDestroy() {}
    virtual void OnApplicationFocus(bool focused) {}
    virtual void OnApplicationPause(bool paused) {}
    virtual void OnApplicationQuit() {}

  protected:
    // A component that never takes part in the per-frame steps (transforms) says so here.
    void SetStepped(bool stepped) { stepped_ = stepped; }
    bool enabled_ = true;

  private:
    friend class ObjectLifecycle;
    friend class SceneObject;
    friend class Behaviour;
    friend class RoutineScheduler;
    friend class TreeBuilder;

    RoutineHandle StartRoutineFrame(RoutineFrame frame);

    SceneObject* owner_ = nullptr;
    std::int64_t eligibleFrame_ = 0;        // frame in which it last became active and enabled
    std::uint32_t stepIndex_ = UINT32_MAX;  // slot in the world's step list
    std::uint32_t routineCount_ = 0;
    bool stepped_ = true;
    bool awoken_ = false;
    bool started_ = false;
    bool liveEnabled_ = false;   // between OnEnable and OnDisable
    bool runnable_ = false;      // liveEnabled_ && started_ && stepped_
    bool pendingStart_ = false;  // in the world's start list
    bool destroyQueued_ = false;
    bool dying_ = false;
};

}  // namespace engine
