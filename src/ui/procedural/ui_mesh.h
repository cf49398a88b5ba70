#pragma once
// Shows a mesh with its materials through the canvas renderer on its object: set the mesh, the
// material or the materials and the renderer gets them at once; disabled, the renderer is
// cleared.

#include <vector>

#include "engine/behaviour.h"
#include "engine/class_description.h"
#include "engine/handle.h"
#include "engine/material.h"
#include "engine/mesh.h"
#include "engine/ui/canvas_renderer.h"

namespace shell {

class UIMesh : public engine::Behaviour {
  public:
    engine::Handle<engine::Mesh> m_Mesh;
    std::vector<engine::Handle<engine::Material>> m_Materials;
    engine::Handle<engine::CanvasRenderer> m_Renderer;

    engine::Mesh* mesh() const { return m_Mesh.Get(); }
    void SetMesh(engine::Mesh* m);
    // The first material, or none.
    engine::Material* material() const;
    // Replaces the list by this one material.
    void SetMaterial(engine::Material* m);
    std::vector<engine::Material*> materials() const;
    void SetMaterials(const std::vector<engine::Material*>& list);
    // Hands the mesh and materials to the canvas renderer (clears it while inactive).
    void Refresh();

    void OnEnable() override { Refresh(); }
    void OnDisable() override;

    template <class D>
    static void Describe(D& d) {
        d.Name("UIMesh").Base(engine::kClass<engine::Behaviour>);
        d.Field("m_Mesh", &UIMesh::m_Mesh, engine::kSerializedOnly);
        d.Field("m_Materials", &UIMesh::m_Materials, engine::kSerializedOnly);
        d.Property("mesh", &UIMesh::mesh, &UIMesh::SetMesh, engine::kScriptOnly);
        d.Property("material", &UIMesh::material, &UIMesh::SetMaterial, engine::kScriptOnly);
        d.Property("materials", &UIMesh::materials, &UIMesh::SetMaterials, engine::kScriptOnly);
    }
};

}  // namespace shell
