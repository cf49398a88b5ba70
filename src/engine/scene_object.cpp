/*
 * Creates scene objects, keeps their components, and finds objects and components by name or tag.
 * Creation, activation and adding components go through the lifecycle. Lookups by class name ask
 * the component registry for the class, then test each live component against it. Searches over
 * whole scenes go through the current runtime's scene manager; without a runtime they find
 * nothing, while Create throws.
 */
#include "engine/scene_object.h"

#include "engine/component_registry.h"
#include "engine/log.h"
#include "engine/object_lifecycle.h"
#include "engine/rect_transform.h"
#include "engine/runtime.h"
#include "engine/scene.h"
#include "engine/scene_manager.h"
#include "engine/transform.h"

namespace engine {

namespace {
const ComponentRegistry::Class* ClassNamed(std::string_view typeName) {
    return ComponentRegistry::Instance().Find(typeName);
}
}  // namespace

SceneObject* SceneObject::Create(std::string name, TransformKind kind, Scene* scene) {
    Runtime* rt = Runtime::Current();
    if (!rt) throw std::logic_error("SceneObject::Create needs a running engine::Runtime");
    Scene& target = scene ? *scene : rt->Scenes().ActiveScene();
    return rt->Lifecycle().CreateObject(std::move(name), kind, target);
}

SceneObject::SceneObject(PassKey, ObjectLifecycle& lifecycle, std::string name, TransformKind kind)
    : lifecycle_(lifecycle), name_(std::move(name)) {
    // The transform is put in directly rather than through Attach, which makes it the first
    // component from construction on; its owner_ therefore has to be set by hand.
    std::unique_ptr<Transform> t;
    if (kind == TransformKind::Rect)
        t = std::make_unique<RectTransform>();
    else
        t = std::make_unique<Transform>();
    transform_ = t.get();
    t->owner_ = this;
    components_.push_back(std::move(t));
}

SceneObject::~SceneObject() = default;

void SceneObject::SetActive(bool active) {
    lifecycle_.SetActive(*this, active);
}

Scene* SceneObject::GetScene() const {
    // Only a root's scene_ counts, so the climb ends at the object without a parent.
    const SceneObject* o = this;
    while (Transform* p = o->transform_->Parent()) o = &p->Owner();
    return o->scene_;
}

SceneObject* SceneObject::Parent() const {
    Transform* p = transform_->Parent();
    return p ? &p->Owner() : nullptr;
}

void SceneObject::Attach(std::unique_ptr<Component> c) {
    lifecycle_.AttachComponent(*this, std::move(c));
}

Component* SceneObject::AddComponent(std::string_view typeName) {
    const auto* cls = ClassNamed(typeName);
    // A class without a default constructor can be registered but has no factory; it fails like an
    // unknown name.
    if (!cls || !cls->CanCreate()) {
        Log::Error("AddComponent: no component class named '" + std::string(typeName) + "'");
        return nullptr;
    }
    auto c = cls->Create();
    Component* raw = c.get();
    Attach(std::move(c));
    return raw;
}

Component* SceneObject::GetComponent(std::string_view typeName) const {
    const auto* cls = ClassNamed(typeName);
    if (!cls) return nullptr;
    for (auto& c : components_)
        if (c->IsAlive() && cls->IsInstance(*c)) return c.get();
    return nullptr;
}

std::vector<Component*> SceneObject::GetComponents(std::string_view typeName) const {
    std::vector<Component*> out;
    const auto* cls = ClassNamed(typeName);
    if (!cls) return out;
    for (auto& c : components_)
        if (c->IsAlive() && cls->IsInstance(*c)) out.push_back(c.get());
    return out;
}

Component* SceneObject::GetComponentInChildren(std::string_view typeName,
                                               bool includeInactive) const {
    Component* found = nullptr;
    // The walk stops at the first object with a match. If this object is inactive and
    // includeInactive is false, nothing is searched.
    VisitHierarchy(includeInactive, [&](const SceneObject& o) {
        found = o.GetComponent(typeName);
        return found == nullptr;
    });
    return found;
}

Component* SceneObject::GetComponentInParent(std::string_view typeName,
                                             bool includeInactive) const {
    for (const SceneObject* o = this; o; o = o->Parent()) {
        // Skipping doesn't end the climb: an inactive child under an active parent still finds the
        // parent's component.
        if (!includeInactive && !o->activeInHierarchy_) continue;
        if (Component* c = o->GetComponent(typeName)) return c;
    }
    return nullptr;
}

bool SceneObject::SendMessage(std::string_view method, const std::string& text) {
    bool handled = false;
    // Handlers may add components; the ones present now are the receivers.
    std::vector<Handle<Component>> receivers;
    for (auto& c : components_) receivers.emplace_back(c.get());
    for (auto& h : receivers) {
        Component* c = h.Get();
        // Handles rather than raw pointers let the loop pass over a component that an earlier
        // handler destroyed.
        if (!c) continue;
        try {
            // The call stands left of || so that later receivers still get the message once one
            // has handled it.
            handled = c->ReceiveMessage(method, text) || handled;
        } catch (...) {
            if (Runtime* rt = Runtime::Current())
                rt->ReportException(
                    std::current_exception(),
                    std::string(c->TypeName()) + "." + std::string(method) + " on '" + name_ + "'");
            // A throwing handler counts as having taken the message, and the loop goes on.
            handled = true;
        }
    }
    return handled;
}

SceneObject* SceneObject::Find(std::string_view nameOrPath) {
    Runtime* rt = Runtime::Current();
    return rt ? rt->Scenes().FindObject(nameOrPath) : nullptr;
}

std::vector<SceneObject*> SceneObject::FindGameObjectsWithTag(std::string_view tag) {
    std::vector<SceneObject*> out;
    Runtime* rt = Runtime::Current();
    if (!rt) return out;
    // Inactive objects are left out. Open scenes come before the persistent one, which decides the
    // object FindWithTag returns.
    rt->Scenes().ForEachObject(false, [&](SceneObject& o) {
        if (o.CompareTag(tag)) out.push_back(&o);
    });
    return out;
}

SceneObject* SceneObject::FindWithTag(std::string_view tag) {
    auto all = FindGameObjectsWithTag(tag);
    return all.empty() ? nullptr : all.front();
}

}  // namespace engine
