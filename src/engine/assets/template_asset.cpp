/*
 * Instantiates the shared, read-only template under `parent`, leaving the template itself
 * unchanged.
 */
#include "engine/assets/template_asset.h"

#include "engine/scene_object.h"

namespace engine {

SceneObject* TemplateAsset::Instantiate(Transform* parent) const {
    return Object::Instantiate(*template_, parent);
}

}  // namespace engine
