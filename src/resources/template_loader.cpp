/*
 * Swaps a placeholder for an instance of its template within Awake; with no template, or if none
 * could be made, the placeholder stays as it is.
 */
#include "resources/template_loader.h"

#include "engine/object.h"
#include "engine/scene_object.h"
#include "engine/transform.h"

namespace shell {

void TemplateLoader::Awake() {
    if (!prefab) return;
    engine::SceneObject& placeholder = Owner();
    engine::Transform& from = placeholder.GetTransform();
    engine::SceneObject* made = engine::Object::Instantiate(*prefab, from.Parent(), false);
    if (!made) return;
    engine::Transform& to = made->GetTransform();
    to.SetLocalPosition(from.LocalPosition());
    to.SetLocalRotation(from.LocalRotation());
    to.SetLocalScale(from.LocalScale());
    made->SetName(placeholder.Name());
    instance_ = made;
    // Comes last, because placement and name are read from the placeholder above.
    engine::Object::Destroy(&placeholder);
}

}  // namespace shell
