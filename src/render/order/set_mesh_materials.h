#pragma once
// Pushes a mesh and its materials into the engine UI's canvas renderer on its object, each time
// it is enabled.

#include <vector>

#include "engine/behaviour.h"
#include "engine/class_description.h"
#include "engine/material.h"
#include "engine/mesh.h"

namespace shell {

class SetMeshMaterials : public engine::Behaviour {
  public:
    engine::Handle<engine::Mesh> Mesh;
    std::vector<engine::Handle<engine::Material>> Materials;

    void OnEnable() override;

    template <class D>
    static void Describe(D& d) {
        d.Name("SetMeshMaterials").Base(engine::kClass<engine::Behaviour>);
        d.Field("Mesh", &SetMeshMaterials::Mesh);
        d.Field("Materials", &SetMeshMaterials::Materials);
    }
};

}  // namespace shell
