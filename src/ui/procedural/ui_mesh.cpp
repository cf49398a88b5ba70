/*
 * Keeps handles to a mesh and its materials, and copies them to the canvas renderer in one place,
 * Refresh. The setters store first and then call it, so values set while inactive are kept and
 * reach the renderer when OnEnable calls Refresh.
 */
#include "ui/procedural/ui_mesh.h"

namespace shell {

void UIMesh::SetMesh(engine::Mesh* m) {
    m_Mesh = engine::Handle<engine::Mesh>(m);
    Refresh();
}

engine::Material* UIMesh::material() const {
    return m_Materials.empty() ? nullptr : m_Materials.front().Get();
}

void UIMesh::SetMaterial(engine::Material* m) {
    m_Materials.assign(1, engine::Handle<engine::Material>(m));
    Refresh();
}

std::vector<engine::Material*> UIMesh::materials() const {
    std::vector<engine::Material*> out;
    for (const auto& h : m_Materials) out.push_back(h.Get());
    return out;
}

void UIMesh::SetMaterials(const std::vector<engine::Material*>& list) {
    m_Materials.clear();
    for (engine::Material* m : list) m_Materials.emplace_back(m);
    Refresh();
}

void UIMesh::OnDisable() {
    // Looked up again here, so clearing does not depend on an earlier Refresh having found the
    // renderer.
    m_Renderer = engine::Handle<engine::CanvasRenderer>(GetComponent<engine::CanvasRenderer>());
    if (engine::CanvasRenderer* r = m_Renderer.Get()) r->Clear();
}

void UIMesh::Refresh() {
    m_Renderer = engine::Handle<engine::CanvasRenderer>(GetComponent<engine::CanvasRenderer>());
    engine::CanvasRenderer* r = m_Renderer.Get();
    if (!r) return;
    if (!IsActiveAndEnabled()) {
        r->Clear();
        return;
    }
    r->SetMesh(m_Mesh.Get());
    // The count goes before the slots: three materials give count 3, then indices 0, 1 and 2; an
    // empty list gives 0 and fills none.
    r->SetMaterialCount(static_cast<int>(m_Materials.size()));
    for (std::size_t i = 0; i < m_Materials.size(); ++i)
        r->SetMaterial(m_Materials[i].Get(), static_cast<int>(i));
}

}  // namespace shell
