#pragma once
// Draws a mesh posed by a skeleton: each vertex follows up to four bones by its bone weights.
// A bone's skinning matrix is its local-to-world matrix times its bind pose (the mesh's
// bind poses, one per bone, in the order of `bones`).

#include <string>
#include <vector>

#include "engine/mesh.h"
#include "engine/renderer.h"
#include "engine/transform.h"

namespace engine {

class SkinnedMeshRenderer : public Renderer {
  public:
    Handle<Mesh> sharedMesh;
    std::vector<Handle<Transform>> bones;
    // The bone the mesh's bounds follow (the object itself when unset).
    Handle<Transform> rootBone;

    // One world matrix per bone (identity for a missing bone or bind pose). Empty when the
    // skeleton cannot pose the mesh; `fault` then says why.
    std::vector<Matrix4x4> SkinningMatrices(std::string* fault = nullptr) const;
    // The mesh's vertices posed in the world (the mesh as it is when nothing can pose it).
    std::vector<Vector3> BakeVertices() const;

    Bounds GetBounds() const override;
    void EmitDraws(const Camera& camera, DrawItems& out) const override;

    template <class D>
    static void Describe(D& d) {
        d.Name("SkinnedMeshRenderer").Base(kClass<Renderer>);
        d.Field("sharedMesh", &SkinnedMeshRenderer::sharedMesh);
        d.Field("bones", &SkinnedMeshRenderer::bones);
        d.Field("rootBone", &SkinnedMeshRenderer::rootBone);
    }

  private:
    mutable std::string loggedFault_;
};

}  // namespace engine
