/*
 * Keeps a scene's root list and each root's back pointer to its scene in step.
 */
#include "engine/scene.h"

#include <algorithm>

#include "engine/scene_object.h"

namespace engine {

void Scene::AddRoot(SceneObject* o, std::size_t index) {
    o->scene_ = this;
    if (index >= roots_.size())
        roots_.push_back(o);
    else
        roots_.insert(roots_.begin() + static_cast<std::ptrdiff_t>(index), o);
}

void Scene::RemoveRoot(SceneObject* o) {
    if (auto it = std::find(roots_.begin(), roots_.end(), o); it != roots_.end()) roots_.erase(it);
    // The check leaves alone a root that another scene has already taken over.
    if (o->scene_ == this) o->scene_ = nullptr;
}

}  // namespace engine
