/*
 * Carries out the object-wide operations by passing them to the current Runtime's lifecycle and
 * scene manager. Copying a live object goes through data: TreeWriter turns the hierarchy into
 * nodes, TreeBuilder makes new staged objects from them, and Adopt brings those to life. Templates
 * already hold nodes and join at the build step. Except for ForEachComponent, reaching the runtime
 * goes through Rt(), which throws when none is running.
 */
#include "engine/object.h"

#include "engine/log.h"
#include "engine/object_lifecycle.h"
#include "engine/object_template.h"
#include "engine/quaternion.h"
#include "engine/runtime.h"
#include "engine/scene.h"
#include "engine/scene_manager.h"
#include "engine/scene_object.h"
#include "engine/transform.h"
#include "engine/tree_builder.h"
#include "engine/tree_writer.h"
#include "engine/vector3.h"

namespace engine {

namespace {
Runtime& Rt() {
    Runtime* rt = Runtime::Current();
    if (!rt) throw std::logic_error("no engine::Runtime is running");
    return *rt;
}

// Builds one object node array and brings it to life under `parent` (or in the active scene).
SceneObject* BuildAndAdopt(const base::Json& nodes, const std::vector<Handle<Object>>* externals,
                           const std::string& what, Transform* parent) {
    Runtime& rt = Rt();
    // Tested before anything is built, because Adopt links the new root under the parent without
    // checking it.
    if (parent && (!parent->IsAlive() || parent->Owner().IsDestroying())) {
        Log::Error(what + ": the parent is destroyed");
        return nullptr;
    }
    TreeBuilder builder(rt.Lifecycle(), externals);
    if (!builder.Build(nodes, "object")) {
        Log::Error(what + ": " + builder.Error());
        return nullptr;
    }
    // Roots are fetched before TakeObjects hands the objects over to the lifecycle.
    auto roots = builder.Roots();
    if (roots.size() != 1) return nullptr;
    SceneObject* root = roots.front();
    root->SetName(root->Name() + "(Clone)");
    rt.Lifecycle().Adopt(builder.TakeObjects(), roots,
                         parent ? nullptr : &rt.Scenes().ActiveScene(), parent);
    // Adopt runs Awake and OnEnable, and such a hook may destroy the new object, so the caller
    // gets nullptr instead of a dead one.
    return root->IsAlive() ? root : nullptr;
}
}  // namespace

void Object::Destroy(Object* object, double delay) {
    Rt().Lifecycle().Destroy(object, delay);
}

void Object::DestroyImmediate(Object* object) {
    Rt().Lifecycle().DestroyImmediate(object);
}

void Object::DontDestroyOnLoad(Object* object) {
    if (!object || !object->IsAlive()) return;
    SceneObject* o = dynamic_cast<SceneObject*>(object);
    // A component stands for the object that owns it; an asset leaves o null and the call does
    // nothing.
    if (!o) {
        if (auto* c = dynamic_cast<Component*>(object)) o = &c->Owner();
    }
    if (o) Rt().Scenes().DontDestroyOnLoad(*o);
}

SceneObject* Object::Instantiate(const SceneObject& original, Transform* parent,
                                 bool worldPositionStays) {
    if (!original.IsAlive()) {
        Log::Error("Instantiate: the original object is destroyed");
        return nullptr;
    }
    TreeWriter writer;
    base::Json nodes = writer.Write(original);
    SceneObject* copy = BuildAndAdopt(nodes, &writer.External(),
                                      "Instantiate of '" + original.Name() + "'", parent);
    // The copy has already been adopted here, so on an active object Awake and OnEnable ran before
    // this pose was set.
    if (copy && worldPositionStays) {
        Transform& t = copy->GetTransform();
        const Transform& o = original.GetTransform();
        t.SetLocalScale(parent ? Vector3::InverseScale(o.LossyScale(), parent->LossyScale())
                               : o.LossyScale());
        t.SetRotation(o.Rotation());
        t.SetPosition(o.Position());
    }
    return copy;
}

SceneObject* Object::Instantiate(const SceneObject& original, const Vector3& position,
                                 const Quaternion& rotation, Transform* parent) {
    // The pose is set after adoption, in world space even under a parent.
    SceneObject* copy = Instantiate(original, parent, false);
    if (copy) {
        copy->GetTransform().SetPosition(position);
        copy->GetTransform().SetRotation(rotation);
    }
    return copy;
}

SceneObject* Object::Instantiate(const ObjectTemplate& tmpl, Transform* parent, bool) {
    return BuildAndAdopt(tmpl.Nodes(), nullptr, "Malformed object template " + tmpl.Source(),
                         parent);
}

void Object::ForEachComponent(bool includeInactive, const std::function<void(Component*)>& fn) {
    Runtime* rt = Runtime::Current();
    if (!rt) return;
    rt->Scenes().ForEachObject(includeInactive, [&](SceneObject& o) {
        // The size is read again on each turn because fn may add components to the object.
        for (std::size_t i = 0; i < o.Components().size(); ++i) {
            Component* c = o.Components()[i].get();
            if (c->IsAlive()) fn(c);
        }
    });
}

}  // namespace engine
