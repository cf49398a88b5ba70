#pragma once
// Calls an event interface on the components of an object: every live, enabled component that
// implements it, in component order. An exception escaping a handler is reported like one
// escaping a component hook, and the other handlers still run.
//
//     ExecuteEvents::Execute<PointerClickHandler>(go, [&](PointerClickHandler& h) {
//         h.OnPointerClick(data);
//     });

#include <exception>
#include <string>
#include <vector>

#include "engine/behaviour.h"
#include "engine/scene_object.h"

namespace engine {

class ExecuteEvents {
  public:
    template <class H, class F>
    static bool Execute(SceneObject* target, F&& call) {
        if (!target || !target->IsAlive() || !target->ActiveInHierarchy()) return false;
        std::vector<Handle<Component>> handlers;
        for (const auto& c : target->Components())
            if (Takes<H>(c.get())) handlers.emplace_back(c.get());
        for (auto& h : handlers) {
            Component* c = h.Get();
            if (!c || !Takes<H>(c)) continue;
            try {
                call(*dynamic_cast<H*>(c));
            } catch (...) {
                Report(std::current_exception(), *c);
            }
        }
        return !handlers.empty();
    }

    // The first object from `root` up to the top that has a handler of H, or nullptr.
    template <class H>
    static SceneObject* GetEventHandler(SceneObject* root) {
        for (SceneObject* o = root; o; o = o->Parent())
            if (CanHandle<H>(o)) return o;
        return nullptr;
    }

    // Execute on the first object from `root` upwards that handles H; returns that object.
    template <class H, class F>
    static SceneObject* ExecuteHierarchy(SceneObject* root, F&& call) {
        SceneObject* target = GetEventHandler<H>(root);
        if (target) Execute<H>(target, call);
        return target;
    }

    template <class H>
    static bool CanHandle(const SceneObject* o) {
        if (!o || !o->IsAlive() || !o->ActiveInHierarchy()) return false;
        for (const auto& c : o->Components())
            if (Takes<H>(c.get())) return true;
        return false;
    }

  private:
    template <class H>
    static bool Takes(Component* c) {
        if (!c || !c->IsAlive() || c->IsDestroying() || !c->IsAwake()) return false;
        if (auto* b = dynamic_cast<Behaviour*>(c); b && !b->IsActiveAndEnabled()) return false;
        return dynamic_cast<H*>(c) != nullptr;
    }
    static void Report(std::exception_ptr error, const Component& c);
};

}  // namespace engine
