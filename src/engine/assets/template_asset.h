#pragma once
// An object template read out of a bundle (what a load of type GameObject answers): the parsed
// tree, instantiated with Object::Instantiate(asset.Template()). Faults inside the tree (unknown
// component types, bad fields) show at instantiation, in a line naming the bundle file and
// entry.

#include <memory>
#include <string>

#include "engine/asset.h"
#include "engine/object_template.h"

namespace engine {

class SceneObject;
class Transform;

class TemplateAsset : public Asset {
  public:
    static constexpr AssetType kAssetType = AssetType::ObjectTemplate;

    TemplateAsset(std::string name, std::shared_ptr<const ObjectTemplate> tmpl)
        : Asset(std::move(name), AssetType::ObjectTemplate), template_(std::move(tmpl)) {}

    const ObjectTemplate& Template() const { return *template_; }
    const std::shared_ptr<const ObjectTemplate>& SharedTemplate() const { return template_; }
    // Object::Instantiate of the template.
    SceneObject* Instantiate(Transform* parent = nullptr) const;

  private:
    std::shared_ptr<const ObjectTemplate> template_;
};

}  // namespace engine
