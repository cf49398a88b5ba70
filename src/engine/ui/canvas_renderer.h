#pragma once
// What a canvas draws for one object: a mesh (a copy, in the object's local space), its
// materials, a texture and a colour. Graphics fill it from their vertices; components that
// bring a mesh of their own push it here (SetMesh). A canvas draws every canvas renderer under
// it in hierarchy order.

#include <cstdint>
#include <vector>

#include "engine/class_description.h"
#include "engine/color.h"
#include "engine/component.h"
#include "engine/draw_list.h"
#include "engine/handle.h"
#include "engine/ui/vertex_helper.h"

namespace engine {

class Material;
class Mesh;
class Texture2D;

class CanvasRenderer : public Component {
  public:
    CanvasRenderer();

    // Copies the mesh's vertices, texture coordinates, colours and triangles; null clears.
    void SetMesh(const Mesh* mesh);
    void SetGeometry(const VertexHelper& vertices);
    void Clear();

    int materialCount() const { return static_cast<int>(materials_.size()); }
    void SetMaterialCount(int count);
    // Grows the list when `index` lies past its end.
    void SetMaterial(Material* material, int index = 0);
    Material* GetMaterial(int index = 0) const;
    // The texture drawn; none means the first material's main texture, else plain white.
    void SetTexture(Texture2D* texture);
    Texture2D* GetTexture() const;

    Color GetColor() const { return color_; }
    void SetColor(const Color& c) { color_ = c; }
    float GetAlpha() const { return color_.a; }
    void SetAlpha(float a) { color_.a = a; }
    // A culled renderer is skipped by its canvas.
    bool cull = false;

    const std::vector<UIVertex>& Vertices() const { return vertices_; }
    const std::vector<std::uint32_t>& Indices() const { return indices_; }
    // Grows with every change of the geometry.
    std::uint64_t Version() const { return version_; }
    // Its place in its canvas's drawing order in the last frame (-1: not drawn).
    int absoluteDepth() const { return depth_; }

    template <class D>
    static void Describe(D& d) {
        d.Name("CanvasRenderer").Base(kClass<Component>);
        d.Field("cull", &CanvasRenderer::cull);
    }

  private:
    friend class CanvasDrawing;
    std::vector<UIVertex> vertices_;
    std::vector<std::uint32_t> indices_;
    std::vector<Handle<Material>> materials_;
    Handle<Texture2D> texture_;
    Color color_{1, 1, 1, 1};
    std::uint64_t version_ = 1;
    int depth_ = -1;
    // The screen-space copy the canvas drew last, and what it was made from.
    std::vector<DrawVertex> cache_;
    std::uint64_t cacheVersion_ = 0;
    std::uint64_t cacheTransform_ = 0;
    std::uint64_t cacheMapping_ = 0;
};

}  // namespace engine
