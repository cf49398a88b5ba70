#pragma once
// What makes a scene object visible: its materials (shared by many objects, or its own copies),
// its place in the drawing order (sorting layer and order; the materials carry the render
// queue), its baked lightmap and its per-renderer property block. Subclasses say what they draw
// (mesh, skinned mesh, particles, line) by emitting draw items for a camera; a plain Renderer
// draws nothing but keeps its order, as effects placed over the UI need.
//
// Renderers are registered with the runtime's render system while active and enabled.

#include <memory>
#include <string>
#include <vector>

#include "engine/behaviour.h"
#include "engine/bounds.h"
#include "engine/class_description.h"
#include "engine/draw_item.h"
#include "engine/material.h"
#include "engine/material_property_block.h"
#include "engine/vector4.h"

namespace engine {

class Camera;

class Renderer : public Behaviour {
  public:
    Renderer();
    ~Renderer() override;

    // The shared materials, one per sub-mesh (own copies, once made, stand in their slots).
    std::vector<Handle<Material>> SharedMaterials() const { return sharedMaterials_; }
    void SetSharedMaterials(std::vector<Handle<Material>> materials);
    Material* SharedMaterial() const;
    void SetSharedMaterial(Material* material);
    // The renderer's own copy of the first material, made from the shared one on first use
    // (nullptr when there is none to copy); the copy replaces the shared one in its slot and
    // goes with the renderer.
    Material* GetMaterial();
    // Draws with `material` from now on (shared, not copied).
    void SetMaterial(Material* material) { SetSharedMaterial(material); }
    // Own copies of every slot (made as GetMaterial makes the first).
    std::vector<Material*> GetMaterials();
    void SetMaterials(const std::vector<Material*>& materials);

    // Copies the block (an empty one removes the overrides).
    void SetPropertyBlock(const MaterialPropertyBlock& block) { properties_ = block; }
    void GetPropertyBlock(MaterialPropertyBlock& out) const { out = properties_; }
    const MaterialPropertyBlock& PropertyBlock() const { return properties_; }
    bool HasPropertyBlock() const { return !properties_.IsEmpty(); }

    int sortingOrder = 0;
    // Sorting layers draw in the order of their ids; "Default" is 0.
    std::string sortingLayerName = "Default";
    int sortingLayerID = 0;
    // -1: no lightmap; otherwise the entry of LightmapSettings the renderer is lit by.
    int lightmapIndex = -1;
    // Scale x, scale y, offset x, offset y of the renderer's texture coordinates in its lightmap.
    Vector4 lightmapScaleOffset{1, 1, 0, 0};

    // The world box around what it draws (zero size when it draws nothing).
    virtual Bounds GetBounds() const;
    // Adds what it draws for `camera` to `out`; the base fills the common fields of one item in
    // `item` (see BaseItem) and emits nothing itself.
    virtual void EmitDraws(const Camera& camera, DrawItems& out) const;

    template <class D>
    static void Describe(D& d) {
        d.Name("Renderer").Base(kClass<Behaviour>);
        d.Field("sortingOrder", &Renderer::sortingOrder);
        d.Field("sortingLayerName", &Renderer::sortingLayerName);
        d.Field("sortingLayerID", &Renderer::sortingLayerID);
        d.Field("lightmapIndex", &Renderer::lightmapIndex);
        d.Field("lightmapScaleOffset", &Renderer::lightmapScaleOffset);
        d.Property("sharedMaterials", &Renderer::SharedMaterials, &Renderer::SetSharedMaterials);
    }

    void OnEnable() override;
    void OnDisable() override;

  protected:
    // A draw item with the renderer's order, lightmap and property block filled in, for
    // material slot `index` (nullptr material when the slot is empty).
    DrawItem BaseItem(const Camera& camera, int index) const;
    // The material drawn in slot `index` (own copy or shared).
    const Material* MaterialAt(std::size_t index) const;
    std::size_t MaterialCount() const { return sharedMaterials_.size(); }

  private:
    Material* OwnCopy(std::size_t index);

    std::vector<Handle<Material>> sharedMaterials_;
    std::vector<std::unique_ptr<Material>> copies_;
    MaterialPropertyBlock properties_;
    // Whether the outside-the-list fault of lightmapIndex was logged for this index.
    mutable int loggedLightmapIndex_ = -1;
};

}  // namespace engine
