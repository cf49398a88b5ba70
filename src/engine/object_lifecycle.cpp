/*
 * Owns the scene objects and drives their components from Awake through Start and the per-frame
 * steps to OnDestroy. Objects enter store_ through CreateObject or Adopt, and their stepped
 * components take slots in steps_, which the Run and broadcast passes walk. Hooks may call back in
 * here, so state flags change before a hook runs, and slots are blanked instead of erased.
 * Destroyed objects wait in graveyard_ until EndFrame closes the gaps in steps_ and frees them, so
 * EndFrame must run outside every pass.
 */
#include "engine/object_lifecycle.h"

#include <algorithm>

#include "engine/behaviour.h"
#include "engine/clock.h"
#include "engine/component.h"
#include "engine/log.h"
#include "engine/routine_scheduler.h"
#include "engine/runtime.h"
#include "engine/scene.h"
#include "engine/transform.h"

namespace engine {

namespace {
// Children first, as destruction wants them.
void CollectPostOrder(SceneObject& o, std::vector<SceneObject*>& out) {
    Transform& t = o.GetTransform();
    for (Transform* child : t.Children()) CollectPostOrder(child->Owner(), out);
    out.push_back(&o);
}
}  // namespace

ObjectLifecycle::ObjectLifecycle(Runtime& runtime, Clock& clock)
    : runtime_(runtime), clock_(clock) {}

ObjectLifecycle::~ObjectLifecycle() {
    // Whatever is left dies without hooks: the runtime has already shut the scenes down.
    for (auto& o : store_) {
        // Everything is marked destroyed before store_.clear() frees the first object.
        for (auto& c : o->components_) c->MarkDestroyed();
        o->MarkDestroyed();
    }
    store_.clear();
    graveyard_.clear();
}

// Must be called from inside a catch block, since std::current_exception() is empty elsewhere.
// With a null component the report names the hook alone.
void ObjectLifecycle::Report(Component* c, const char* hook) {
    std::string where;
    if (c) {
        where = std::string(c->TypeName()) + "." + hook;
        if (c->owner_) where += " on '" + c->owner_->Name() + "'";
    } else {
        where = hook;
    }
    runtime_.ReportException(std::current_exception(), where);
}

// A throw from the hook ends here, so callers carry on with their remaining bookkeeping as if the
// hook had returned.
template <class Fn>
void ObjectLifecycle::Call(Component& c, const char* hook, Fn&& fn) {
    try {
        fn();
    } catch (...) {
        Report(&c, hook);
    }
}

// The hot loop stays free of handler set-up: a throw leaves it, is reported, and the loop
// goes on with the next component.
template <class Fn>
void ObjectLifecycle::ForEachRunnable(const char* hook, Fn&& fn) {
    // The count is fixed at the start: a component registered by a hook waits for the next pass.
    // Slots are read by index because registering may reallocate steps_.
    const std::size_t n = steps_.size();
    std::size_t i = 0;
    for (;;) {
        try {
            for (; i < n; ++i) {
                Component* c = steps_[i];
                if (c && c->runnable_) fn(*c);
            }
            return;
        } catch (...) {
            // A component that destroyed itself before throwing has already blanked its slot, so
            // Report may get null here. Stepping i past it keeps the same hook from being run
            // again.
            Report(steps_[i], hook);
            ++i;
        }
    }
}

template <class Fn>
void ObjectLifecycle::Broadcast(const char* hook, Fn&& fn) {
    const std::size_t n = steps_.size();
    for (std::size_t i = 0; i < n; ++i) {
        Component* c = steps_[i];
        // Tests awoken_ and not runnable_, so disabled components on active objects are told too.
        // Components that are not stepped have no slot and hear nothing.
        if (!c || !c->awoken_ || c->dying_ || !c->owner_->activeInHierarchy_) continue;
        Call(*c, hook, [&] { fn(*c); });
    }
}

void ObjectLifecycle::AddToStore(std::unique_ptr<SceneObject> o) {
    o->storeIndex_ = store_.size();
    store_.push_back(std::move(o));
}

std::unique_ptr<SceneObject> ObjectLifecycle::RemoveFromStore(SceneObject& o) {
    std::size_t i = o.storeIndex_;
    // A stale index, or one of SIZE_MAX after an earlier removal, gives nullptr.
    if (i >= store_.size() || store_[i].get() != &o) return nullptr;
    std::unique_ptr<SceneObject> out = std::move(store_[i]);
    // The last object fills the gap, so removal needs no shifting but store order is not kept.
    // Removing index 1 of 5 moves the object at 4 into 1 and updates its storeIndex_.
    if (i + 1 != store_.size()) {
        store_[i] = std::move(store_.back());
        store_[i]->storeIndex_ = i;
    }
    store_.pop_back();
    o.storeIndex_ = SIZE_MAX;
    return out;
}

SceneObject* ObjectLifecycle::CreateObject(std::string name, TransformKind kind, Scene& scene) {
    auto o = CreateStaged(std::move(name), kind);
    SceneObject* raw = o.get();
    // A new object skips Adopt and is active at once. Its Transform is marked awoken directly,
    // without an Awake call.
    raw->staged_ = false;
    AddToStore(std::move(o));
    scene.AddRoot(raw);
    RegisterSteps(*raw->transform_);
    raw->activeInHierarchy_ = true;
    raw->transform_->awoken_ = true;
    return raw;
}

std::unique_ptr<SceneObject> ObjectLifecycle::CreateStaged(std::string name, TransformKind kind) {
    auto o = std::make_unique<SceneObject>(SceneObject::PassKey{}, *this, std::move(name), kind);
    o->staged_ = true;
    return o;
}

// Works in three passes: store and register everything, link the roots, then activate. Hooks first
// run in the last pass, when the whole set is already in place.
void ObjectLifecycle::Adopt(std::vector<std::unique_ptr<SceneObject>> objects,
                            const std::vector<SceneObject*>& roots, Scene* scene,
                            Transform* parent) {
    for (auto& o : objects) {
        o->staged_ = false;
        // Cleared so that UpdateHierarchyActive sees a change and wakes the components; it returns
        // early when the flag already matches.
        o->activeInHierarchy_ = false;
        for (auto& c : o->components_) RegisterSteps(*c);
        AddToStore(std::move(o));
    }
    for (SceneObject* r : roots) {
        if (parent) {
            r->transform_->parent_ = parent;
            parent->children_.push_back(r->transform_);
        } else if (scene) {
            scene->AddRoot(r);
        }
    }
    for (SceneObject* r : roots) {
        // A hook run for an earlier root may have destroyed this one.
        if (!r->IsAlive()) continue;
        bool parentActive = !parent || parent->Owner().activeInHierarchy_;
        UpdateHierarchyActive(*r, r->activeSelf_ && parentActive);
    }
}

void ObjectLifecycle::Discard(std::vector<std::unique_ptr<SceneObject>> objects) {
    for (auto& o : objects) {
        for (auto& c : o->components_) c->MarkDestroyed();
        o->MarkDestroyed();
    }
}

void ObjectLifecycle::RegisterSteps(Component& c) {
    if (!c.stepped_) return;
    // Remembering the slot lets destruction blank it without a search; EndFrame rewrites it when
    // slots move.
    c.stepIndex_ = static_cast<std::uint32_t>(steps_.size());
    steps_.push_back(&c);
}

void ObjectLifecycle::AttachComponent(SceneObject& owner, std::unique_ptr<Component> c) {
    Component* raw = c.get();
    raw->owner_ = &owner;
    owner.components_.push_back(std::move(c));
    // On a staged object the component only joins the list; Adopt registers and wakes it later. On
    // an active object Awake and OnEnable run inside this call.
    if (owner.staged_ || owner.dying_) return;
    RegisterSteps(*raw);
    if (owner.activeInHierarchy_) Wake(*raw);
}

void ObjectLifecycle::Wake(Component& c) {
    if (!c.IsAlive() || c.dying_) return;
    if (!c.awoken_) {
        c.awoken_ = true;
        Call(c, "Awake", [&] { c.Awake(); });
    }
    // Everything is tested again because Awake may have destroyed, disabled or deactivated the
    // component. It may also have enabled it through SetEnabled, in which case liveEnabled_
    // prevents a second OnEnable.
    if (c.enabled_ && !c.liveEnabled_ && c.IsAlive() && !c.dying_ && c.owner_->activeInHierarchy_)
        Enable(c);
}

void ObjectLifecycle::Enable(Component& c) {
    c.liveEnabled_ = true;
    // After a first Start, re-enabling makes the component runnable straight away. Before that it
    // has to pass through RunStart, which only stepped components are queued for.
    c.runnable_ = c.started_ && c.stepped_;
    if (!c.started_ && c.stepped_) {
        // Start waits for a later frame: enabled in frame 10, it is skipped by RunStart in frame
        // 10 and can run in frame 11. Enabling again before Start renews the frame, while
        // pendingStart_ prevents a second queue entry.
        c.eligibleFrame_ = clock_.FrameCount();
        if (!c.pendingStart_) {
            c.pendingStart_ = true;
            pendingStart_.push_back(&c);
        }
    }
    Call(c, "OnEnable", [&] { c.OnEnable(); });
}

void ObjectLifecycle::Disable(Component& c) {
    // started_ and awoken_ stay set, so enabling again repeats OnEnable but neither Awake nor
    // Start.
    c.liveEnabled_ = false;
    c.runnable_ = false;
    Call(c, "OnDisable", [&] { c.OnDisable(); });
}

void ObjectLifecycle::SetActive(SceneObject& o, bool active) {
    if (o.activeSelf_ == active) return;
    o.activeSelf_ = active;
    // A staged object only records the wish; Adopt applies it when the object goes live.
    if (o.staged_ || o.dying_ || !o.IsAlive()) return;
    RefreshActive(o);
}

void ObjectLifecycle::RefreshActive(SceneObject& o) {
    if (o.staged_ || !o.IsAlive()) return;
    Transform* p = o.transform_->parent_;
    // A root counts as having an active parent, so its own flag decides.
    bool parentActive = !p || p->Owner().activeInHierarchy_;
    UpdateHierarchyActive(o, o.activeSelf_ && parentActive);
}

void ObjectLifecycle::UpdateHierarchyActive(SceneObject& root, bool active) {
    if (root.activeInHierarchy_ == active) return;
    // Flags first for the whole subtree, so hooks see a consistent hierarchy; then the hooks,
    // parents before children.
    std::vector<SceneObject*> changed;
    std::vector<SceneObject*> stack{&root};
    while (!stack.empty()) {
        SceneObject* o = stack.back();
        stack.pop_back();
        if (o->dying_) continue;
        o->activeInHierarchy_ = active;
        changed.push_back(o);
        auto& kids = o->transform_->children_;
        // Pushed in reverse so the first child is popped first: for children A and B the order is
        // root, A, A's subtree, B.
        for (auto it = kids.rbegin(); it != kids.rend(); ++it) {
            SceneObject& k = (*it)->Owner();
            // A child switched off by itself is inactive either way, so its whole subtree is left
            // out.
            if (k.activeSelf_ && k.activeInHierarchy_ != active) stack.push_back(&k);
        }
    }
    for (SceneObject* o : changed) {
        for (std::size_t i = 0; i < o->components_.size(); ++i) {
            Component& c = *o->components_[i];
            if (active) {
                // An earlier hook may have deactivated the object again; that nested call has done
                // its work, and waking more components would contradict it.
                if (!o->activeInHierarchy_) break;
                Wake(c);
            } else {
                if (c.liveEnabled_) Disable(c);
                // Called even for components that were not enabled. SetEnabled(false) makes no
                // such call.
                if (scheduler_) scheduler_->StopAllOf(&c);
            }
        }
    }
}

void ObjectLifecycle::SetEnabled(Component& c, bool enabled) {
    if (c.enabled_ == enabled) return;
    c.enabled_ = enabled;
    if (!c.owner_ || c.owner_->staged_ || !c.IsAlive() || c.dying_) return;
    if (enabled) {
        // Before Awake only the flag is stored, and Wake acts on it later.
        if (c.owner_->activeInHierarchy_ && c.awoken_ && !c.liveEnabled_) Enable(c);
    } else if (c.liveEnabled_) {
        Disable(c);
    }
}

void ObjectLifecycle::Destroy(Object* object, double delay) {
    if (!object || !object->IsAlive()) return;
    if (auto* o = dynamic_cast<SceneObject*>(object))
        o->destroyQueued_ = true;
    else if (auto* c = dynamic_cast<Component*>(object))
        c->destroyQueued_ = true;
    // The handle turns null if the object dies first, so queuing it twice or destroying it early
    // is harmless. A negative delay counts as 0.
    deferred_.push_back({Handle<Object>(object), clock_.Time() + std::max(0.0, delay)});
}

void ObjectLifecycle::DestroyImmediate(Object* object) {
    if (!object || !object->IsAlive()) return;
    if (auto* o = dynamic_cast<SceneObject*>(object))
        DestroyObjectNow(*o);
    else if (auto* c = dynamic_cast<Component*>(object))
        DestroyComponentNow(*c);
    else
        object->DestroyAsset();
}

void ObjectLifecycle::DestroySceneObjects(Scene& scene) {
    while (!scene.roots_.empty()) {
        SceneObject* r = scene.roots_.back();
        // DestroyObjectNow returns at once for a root already being destroyed further up the
        // stack. Without removing it here the list would never become empty and the loop would not
        // end.
        if (r->dying_) {
            scene.RemoveRoot(r);
            continue;
        }
        DestroyObjectNow(*r);
    }
}

void ObjectLifecycle::Detach(SceneObject& o) {
    Transform& t = *o.transform_;
    if (t.parent_) {
        auto& sib = t.parent_->children_;
        if (auto it = std::find(sib.begin(), sib.end(), &t); it != sib.end()) sib.erase(it);
        t.parent_ = nullptr;
    } else if (o.scene_) {
        o.scene_->RemoveRoot(&o);
    }
}

void ObjectLifecycle::DestroyObjectNow(SceneObject& root) {
    if (!root.IsAlive() || root.dying_ || root.staged_) return;
    std::vector<SceneObject*> order;
    CollectPostOrder(root, order);
    // All objects are marked before the first hook, so a hook that destroys any of them again, or
    // a child's parent, returns without effect.
    for (SceneObject* o : order) o->dying_ = true;
    for (SceneObject* o : order) {
        for (std::size_t i = 0; i < o->components_.size(); ++i) {
            Component& c = *o->components_[i];
            if (c.liveEnabled_) Disable(c);
            if (scheduler_) scheduler_->StopAllOf(&c);
        }
    }
    // OnDestroy starts only after OnDisable has been through the whole subtree, children before
    // parents in both. A component that never had Awake gets no OnDestroy.
    for (SceneObject* o : order) {
        for (std::size_t i = 0; i < o->components_.size(); ++i) {
            Component& c = *o->components_[i];
            if (c.dying_) continue;
            c.dying_ = true;
            if (c.awoken_) Call(c, "OnDestroy", [&] { c.OnDestroy(); });
        }
    }
    // Unlinked only after the hooks, which can therefore still reach the parent. Links inside the
    // subtree stay as they are.
    Detach(root);
    for (SceneObject* o : order) {
        for (auto& c : o->components_) {
            c->dying_ = true;
            c->runnable_ = c->liveEnabled_ = false;
            if (c->stepIndex_ < steps_.size() && steps_[c->stepIndex_] == c.get()) {
                // Blanked, not erased: a pass over steps_ may be running further up the stack, and
                // erasing would shift the slots under it.
                steps_[c->stepIndex_] = nullptr;
                stepsHoles_ = true;
            }
            // Repeated because OnDisable or OnDestroy may have started new routines since the
            // first call.
            if (scheduler_) scheduler_->StopAllOf(c.get());
            c->MarkDestroyed();
        }
        o->activeInHierarchy_ = false;
        o->MarkDestroyed();
        // Keeps the memory until EndFrame, since one of these objects may have a method still on
        // the call stack.
        if (auto owned = RemoveFromStore(*o)) graveyard_.push_back(std::move(owned));
    }
}

void ObjectLifecycle::DestroyComponentNow(Component& c) {
    if (!c.IsAlive() || c.dying_) return;
    if (!c.owner_) return;
    if (dynamic_cast<Transform*>(&c)) {
        Log::Error("Can't destroy the Transform of '" + c.Name() +
                   "'; destroy the scene object instead.");
        return;
    }
    SceneObject& owner = *c.owner_;
    if (owner.staged_) return;
    if (c.liveEnabled_) Disable(c);
    if (scheduler_) scheduler_->StopAllOf(&c);
    // OnDisable may itself have destroyed this component; the nested call then did the rest.
    // Reading c is still valid because the graveyard holds it.
    if (c.dying_ || !c.IsAlive()) return;
    c.dying_ = true;
    if (c.awoken_) Call(c, "OnDestroy", [&] { c.OnDestroy(); });
    c.runnable_ = c.liveEnabled_ = false;
    if (c.stepIndex_ < steps_.size() && steps_[c.stepIndex_] == &c) {
        steps_[c.stepIndex_] = nullptr;
        stepsHoles_ = true;
    }
    if (scheduler_) scheduler_->StopAllOf(&c);
    c.MarkDestroyed();
    auto& list = owner.components_;
    for (auto it = list.begin(); it != list.end(); ++it) {
        if (it->get() == &c) {
            // Ownership moves to the graveyard before the emptied entry is erased, so c outlives
            // its place in the list.
            graveyard_.push_back(std::move(*it));
            list.erase(it);
            break;
        }
    }
}

void ObjectLifecycle::RunFixedUpdate() {
    ForEachRunnable("FixedUpdate", [](Component& c) { c.FixedUpdate(); });
}

void ObjectLifecycle::RunStart() {
    const std::int64_t frame = clock_.FrameCount();
    // Components queued by a Start hook lie beyond n and wait for a later call.
    const std::size_t n = pendingStart_.size();
    bool removed = false;
    for (std::size_t i = 0; i < n; ++i) {
        Component* c = pendingStart_[i];
        if (!c) continue;
        // A component disabled before its Start loses its place here; Enable queues it again with
        // a new frame.
        if (!c->IsAlive() || c->dying_ || c->started_ || !c->liveEnabled_) {
            c->pendingStart_ = false;
            pendingStart_[i] = nullptr;
            removed = true;
            continue;
        }
        if (c->eligibleFrame_ >= frame) continue;
        // Set before the hook, so a Start that throws is reported once and not retried, and the
        // component still receives its updates.
        c->started_ = true;
        c->pendingStart_ = false;
        pendingStart_[i] = nullptr;
        removed = true;
        c->runnable_ = c->liveEnabled_ && c->stepped_;
        Call(*c, "Start", [&] { c->Start(); });
    }
    // Entries are blanked during the loop and erased only now, which keeps the indices steady
    // while hooks append.
    if (removed) std::erase(pendingStart_, nullptr);
}

void ObjectLifecycle::RunUpdate() {
    ForEachRunnable("Update", [](Component& c) { c.Update(); });
}

void ObjectLifecycle::RunLateUpdate() {
    ForEachRunnable("LateUpdate", [](Component& c) { c.LateUpdate(); });
}

void ObjectLifecycle::RunGui() {
    ForEachRunnable("OnGUI", [](Component& c) { c.OnGUI(); });
}

void ObjectLifecycle::RunDeferredDestroys() {
    if (deferred_.empty()) return;
    const double now = clock_.Time();
    // Destroy hooks may queue more destroys; those wait for the next frame's end.
    std::vector<DeferredDestroy> due;
    std::vector<DeferredDestroy> later;
    // The small tolerance absorbs rounding in summed frame times: a due time of 0.8 is reached
    // when now is 0.7999999999999999.
    for (auto& d : deferred_) (d.due <= now + 1e-9 ? due : later).push_back(std::move(d));
    // The queue is replaced before any hook runs, so new requests are added to it without
    // disturbing the loop over due.
    deferred_ = std::move(later);
    for (auto& d : due)
        if (Object* o = d.target.Get()) DestroyImmediate(o);
}

void ObjectLifecycle::EndFrame() {
    // Closes the gaps in place and keeps the order: A, null, B becomes A, B, and B's stepIndex_
    // drops from 2 to 1.
    if (stepsHoles_) {
        std::size_t w = 0;
        for (std::size_t r = 0; r < steps_.size(); ++r) {
            if (Component* c = steps_[r]) {
                c->stepIndex_ = static_cast<std::uint32_t>(w);
                steps_[w++] = c;
            }
        }
        steps_.resize(w);
        stepsHoles_ = false;
    }
    // The queue holds plain pointers, so dead components must leave it before graveyard_.clear()
    // frees them.
    std::erase_if(pendingStart_, [](Component* c) {
        if (c && c->IsAlive()) return false;
        if (c) c->pendingStart_ = false;
        return true;
    });
    graveyard_.clear();
}

void ObjectLifecycle::BroadcastFocus(bool focused) {
    Broadcast("OnApplicationFocus", [focused](Component& c) { c.OnApplicationFocus(focused); });
}

void ObjectLifecycle::BroadcastPause(bool paused) {
    Broadcast("OnApplicationPause", [paused](Component& c) { c.OnApplicationPause(paused); });
}

void ObjectLifecycle::BroadcastQuit() {
    Broadcast("OnApplicationQuit", [](Component& c) { c.OnApplicationQuit(); });
}

}  // namespace engine
