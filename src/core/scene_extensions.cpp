/*
 * Builds the path from the object upwards, putting each parent's name in front: "/c", then "/b/c",
 * then "/a/b/c".
 */
#include "core/scene_extensions.h"

#include "engine/scene_object.h"

namespace shell {

std::string SceneExtensions::GetPath(const engine::Transform& transform) {
    std::string path = "/" + transform.Owner().Name();
    for (const engine::Transform* p = transform.Parent(); p != nullptr; p = p->Parent())
        path = "/" + p->Owner().Name() + path;
    return path;
}

}  // namespace shell
