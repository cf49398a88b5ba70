#pragma once
// Physics queries of the current runtime: raycasts against the enabled colliders on active
// objects (by layer mask and distance, nearest hit first) and trigger events. After each fixed
// step the colliders whose world boxes overlap are paired (a trigger and a collider, one of them
// on a rigidbody, not both on the same one); a new pair enters, a lasting pair stays, and a pair
// that parts, or whose collider is turned off, exits. Each event goes to the TriggerListener
// components of both colliders' objects (and of their rigidbodies' objects).

#include <vector>

#include "engine/collider.h"
#include "engine/runtime.h"

namespace engine {

class TriggerListener {
  public:
    virtual ~TriggerListener() = default;
    virtual void OnTriggerEnter(Collider& other) {}
    virtual void OnTriggerStay(Collider& other) {}
    virtual void OnTriggerExit(Collider& other) {}
};

class Physics : public RuntimeSystem {
  public:
    // Every layer but "Ignore Raycast" (layer 2).
    static constexpr int kDefaultRaycastLayers = ~(1 << 2);
    static constexpr int kAllLayers = -1;

    explicit Physics(Runtime& runtime);

    // The nearest hit; false when the ray meets nothing in reach.
    static bool Raycast(const Ray& ray, RaycastHit& hit, float maxDistance = 1e30f,
                        int layerMask = kDefaultRaycastLayers);
    static bool Raycast(const Ray& ray, float maxDistance = 1e30f,
                        int layerMask = kDefaultRaycastLayers);
    // Every hit, nearest first.
    static std::vector<RaycastHit> RaycastAll(const Ray& ray, float maxDistance = 1e30f,
                                              int layerMask = kDefaultRaycastLayers);
    // Whether raycasts hit trigger colliders (they do unless switched off).
    bool queriesHitTriggers = true;

    void Add(Collider& c);
    void Remove(Collider& c);
    // The trigger pass (after each fixed step).
    void UpdateTriggers();

    static Physics* Current() { return Runtime::CurrentSystem<Physics>(); }

    // Every enabled collider of the runtime, in the order they were enabled.
    const std::vector<Collider*>& Colliders() const { return colliders_; }

  private:
    std::vector<RaycastHit> Cast(const Ray& ray, float maxDistance, int layerMask) const;
    struct Contact {
        Handle<Collider> a, b;
    };

    std::vector<Collider*> colliders_;
    std::vector<Contact> contacts_;
};

}  // namespace engine
