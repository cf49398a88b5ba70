#pragma once
// What a piece of engine UI draws: a mesh and its materials, pushed in by the UI components.

#include <string>
#include <vector>

#include "engine/class_description.h"
#include "engine/component.h"
#include "engine/handle.h"
#include "engine/log.h"
#include "engine/material.h"
#include "engine/mesh.h"

namespace engine {

class CanvasRenderer : public Component {
  public:
    CanvasRenderer() { SetStepped(false); }

    void SetMesh(Mesh* mesh) { mesh_ = Handle<Mesh>(mesh); }
    Mesh* GetMesh() const { return mesh_.Get(); }
    void Clear() {
        mesh_.Reset();
        materials_.clear();
    }

    int MaterialCount() const { return static_cast<int>(materials_.size()); }
    // Negative counts are taken as 0.
    void SetMaterialCount(int count) {
        materials_.resize(static_cast<std::size_t>(count > 0 ? count : 0));
    }
    // An index outside the material count is refused with an error line.
    void SetMaterial(Material* material, int index) {
        if (index < 0 || index >= MaterialCount()) {
            Log::Error("CanvasRenderer '" + Name() + "': material index " + std::to_string(index) +
                       " is outside the " + std::to_string(MaterialCount()) + " materials");
            return;
        }
        materials_[static_cast<std::size_t>(index)] = Handle<Material>(material);
    }
    Material* GetMaterial(int index = 0) const {
        return index >= 0 && index < MaterialCount()
                   ? materials_[static_cast<std::size_t>(index)].Get()
                   : nullptr;
    }

    template <class D>
    static void Describe(D& d) {
        d.Name("CanvasRenderer").Base(kClass<Component>);
    }

  private:
    Handle<Mesh> mesh_;
    std::vector<Handle<Material>> materials_;
};

}  // namespace engine
