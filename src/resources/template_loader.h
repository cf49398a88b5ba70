#pragma once
// Stands in a scene for an object template: when the component wakes, an instance of the
// template takes the placeholder's parent, local placement and name, and the placeholder
// object is destroyed.

#include <memory>

#include "engine/behaviour.h"
#include "engine/object_template.h"

namespace engine {
class SceneObject;
}

namespace shell {

class TemplateLoader : public engine::Behaviour {
  public:
    // Set before the component wakes (by the scene or the code that adds it).
    std::shared_ptr<const engine::ObjectTemplate> prefab;

    void Awake() override;

    // The instance made, or null (no template, or it failed to build).
    engine::SceneObject* Instance() const { return instance_; }

  private:
    engine::SceneObject* instance_ = nullptr;
};

}  // namespace shell
