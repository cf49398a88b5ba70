#pragma once
// Draws the mesh of the object's MeshFilter, once per material.

#include "engine/renderer.h"

namespace engine {

class Mesh;

class MeshRenderer : public Renderer {
  public:
    // The mesh of the MeshFilter on the same object, or nullptr.
    const Mesh* GetMesh() const;

    Bounds GetBounds() const override;
    void EmitDraws(const Camera& camera, DrawItems& out) const override;

    template <class D>
    static void Describe(D& d) {
        d.Name("MeshRenderer").Base(kClass<Renderer>);
    }
};

// A mesh's box carried into the world by a matrix (the box around the moved corners).
Bounds TransformBounds(const Bounds& local, const Matrix4x4& toWorld);

}  // namespace engine
