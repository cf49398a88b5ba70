/*
 * Keeps the registered colliders in one list, tests rays against them one by one, and looks for
 * overlapping trigger pairs after each fixed step. The list holds plain pointers, so a collider
 * has to be removed before it is destroyed. The pairs of one step stay in contacts_ until the
 * next, and comparing the two sets decides between enter, stay and exit. Listeners may destroy
 * objects while they are being told, so contacts and targets are held as handles and checked again
 * before use.
 */
#include "engine/physics.h"

#include <algorithm>

#include "engine/rigidbody.h"
#include "engine/scene_object.h"

namespace engine {

Physics::Physics(Runtime& runtime) {
    // The callback keeps this pointer, so the object must stay alive and in place for as long as
    // the runtime runs fixed steps.
    runtime.AddFixedStepListener([this] { UpdateTriggers(); });
}

void Physics::Add(Collider& c) {
    // Adding a collider twice changes nothing; a second entry would report its hits twice.
    if (std::find(colliders_.begin(), colliders_.end(), &c) == colliders_.end())
        colliders_.push_back(&c);
}

void Physics::Remove(Collider& c) {
    std::erase(colliders_, &c);
}

std::vector<RaycastHit> Physics::Cast(const Ray& ray, float maxDistance, int layerMask) const {
    std::vector<RaycastHit> hits;
    // Written as a negation so that a NaN distance is refused along with negative ones.
    if (ray.direction == Vector3{} || !(maxDistance >= 0)) return hits;
    for (Collider* c : colliders_) {
        if (!c->IsActiveAndEnabled()) continue;
        const int layer = c->Owner().Layer();
        // Layer 2 tests the bit with value 4, so the default mask ~(1 << 2) leaves it out.
        if ((layerMask & (1 << layer)) == 0) continue;
        if (c->isTrigger && !queriesHitTriggers) continue;
        // The box first: most colliders are far from most rays.
        float enter = 0;
        if (!c->GetBounds().IntersectRay(ray, enter) || enter > maxDistance) continue;
        RaycastHit hit;
        if (c->Raycast(ray, maxDistance, hit)) hits.push_back(hit);
    }
    // Stable, so hits at equal distance keep the order in which their colliders were added.
    std::stable_sort(hits.begin(), hits.end(), [](const RaycastHit& a, const RaycastHit& b) {
        return a.distance < b.distance;
    });
    return hits;
}

bool Physics::Raycast(const Ray& ray, RaycastHit& hit, float maxDistance, int layerMask) {
    Physics* p = Current();
    if (!p) return false;
    auto hits = p->Cast(ray, maxDistance, layerMask);
    if (hits.empty()) return false;
    // Written only on success; after a miss the caller's hit is unchanged.
    hit = hits.front();
    return true;
}

bool Physics::Raycast(const Ray& ray, float maxDistance, int layerMask) {
    RaycastHit hit;
    return Raycast(ray, hit, maxDistance, layerMask);
}

std::vector<RaycastHit> Physics::RaycastAll(const Ray& ray, float maxDistance, int layerMask) {
    Physics* p = Current();
    return p ? p->Cast(ray, maxDistance, layerMask) : std::vector<RaycastHit>{};
}

namespace {

// The listeners of a collider: on its object, and on its rigidbody's object when that is
// another one.
void Tell(Collider& self, Collider& other, void (TriggerListener::*event)(Collider&)) {
    // Targets are gathered before the first call, because a listener may change the component
    // lists being walked.
    std::vector<Handle<Component>> targets;
    auto collect = [&](SceneObject& o) {
        for (auto& c : o.Components())
            if (c->IsAlive() && dynamic_cast<TriggerListener*>(c.get()))
                targets.emplace_back(c.get());
    };
    collect(self.Owner());
    if (Rigidbody* rb = self.AttachedRigidbody(); rb && &rb->Owner() != &self.Owner())
        collect(rb->Owner());
    Handle<Collider> otherHandle(&other);
    for (auto& t : targets) {
        Component* c = t.Get();
        // Checked for each target, since an earlier listener may have destroyed this one or the
        // other collider.
        if (!c || !otherHandle) continue;
        try {
            (dynamic_cast<TriggerListener*>(c)->*event)(other);
        } catch (...) {
            if (Runtime* r = Runtime::Current())
                r->ReportException(std::current_exception(),
                                   "trigger event on '" + c->Name() + "'");
        }
    }
}

bool Pairs(Collider& a, Collider& b) {
    if (!a.isTrigger && !b.isTrigger) return false;
    Rigidbody* ra = a.AttachedRigidbody();
    Rigidbody* rb = b.AttachedRigidbody();
    if (!ra && !rb) return false;
    // Both being null is ruled out above, so equal pointers mean two colliders of the same body.
    if (ra == rb) return false;
    return a.GetBounds().Intersects(b.GetBounds());
}

}  // namespace

void Physics::UpdateTriggers() {
    // This step's overlapping pairs, the lower instance id first.
    std::vector<Contact> now;
    const std::vector<Collider*> live = colliders_;
    for (std::size_t i = 0; i < live.size(); ++i) {
        for (std::size_t j = i + 1; j < live.size(); ++j) {
            Collider* a = live[i];
            Collider* b = live[j];
            if (!a->IsActiveAndEnabled() || !b->IsActiveAndEnabled()) continue;
            if (!Pairs(*a, *b)) continue;
            // A fixed order lets a pair match its earlier contact even if the colliders have
            // changed places in the list.
            if (a->InstanceId() > b->InstanceId()) std::swap(a, b);
            now.push_back({Handle<Collider>(a), Handle<Collider>(b)});
        }
    }
    auto same = [](const Contact& x, const Contact& y) { return x.a == y.a && x.b == y.b; };
    const std::vector<Contact> before = std::move(contacts_);
    // Stored before listeners run, so the next step compares against the full set found here.
    contacts_ = now;
    for (const Contact& c : before) {
        if (std::any_of(now.begin(), now.end(), [&](const Contact& n) { return same(n, c); }))
            continue;
        // A destroyed collider leaves no one to tell.
        if (!c.a || !c.b) continue;
        Tell(*c.a, *c.b, &TriggerListener::OnTriggerExit);
        if (c.a && c.b) Tell(*c.b, *c.a, &TriggerListener::OnTriggerExit);
    }
    // Exits come before this loop: if 1-2 parts while 2-3 meets, listeners hear the exit of 1-2
    // first.
    for (const Contact& c : now) {
        const bool old =
            std::any_of(before.begin(), before.end(), [&](const Contact& b) { return same(b, c); });
        auto event = old ? &TriggerListener::OnTriggerStay : &TriggerListener::OnTriggerEnter;
        if (!c.a || !c.b) continue;
        Tell(*c.a, *c.b, event);
        if (c.a && c.b) Tell(*c.b, *c.a, event);
    }
}

}  // namespace engine
