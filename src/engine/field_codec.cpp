#include "engine/field_codec.h"

#include "engine/scene_object.h"

namespace engine::detail {

SceneObject* OwnerOf(Object* target) {
    if (auto* o = dynamic_cast<SceneObject*>(target)) return o;
    if (auto* c = dynamic_cast<Component*>(target)) return &c->Owner();
    return nullptr;
}

Component* FindComponentOf(Object* target, bool (*match)(Component*)) {
    if (auto* c = dynamic_cast<Component*>(target); c && match(c)) return c;
    SceneObject* o = OwnerOf(target);
    if (!o) return nullptr;
    for (auto& c : o->Components())
        if (c->IsAlive() && match(c.get())) return c.get();
    return nullptr;
}

}  // namespace engine::detail
