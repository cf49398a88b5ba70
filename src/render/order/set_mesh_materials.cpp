/*
 * Hands the mesh and its materials to the object's canvas renderer on enabling; without such a
 * renderer it does nothing.
 */
#include "render/order/set_mesh_materials.h"

#include "engine/scene_object.h"
#include "engine/ui/canvas_renderer.h"

namespace shell {

void SetMeshMaterials::OnEnable() {
    auto* cr = GetComponent<engine::CanvasRenderer>();
    if (!cr) return;
    cr->SetMesh(Mesh.Get());
    // The count is set first so that slot i exists when Materials[i] is assigned to it.
    cr->SetMaterialCount(static_cast<int>(Materials.size()));
    for (std::size_t i = 0; i < Materials.size(); ++i)
        cr->SetMaterial(Materials[i].Get(), static_cast<int>(i));
}

}  // namespace shell
