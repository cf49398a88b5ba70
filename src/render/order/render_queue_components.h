#pragma once
// Private material copies with a chosen render queue for the particle systems or mesh renderers
// under an object, so they draw at a chosen place among the UI panels. Each Apply (and the
// first frame) makes new copies; every copy made stays in matList until the component is
// destroyed, which destroys them all.

#include <memory>
#include <vector>

#include "engine/behaviour.h"
#include "engine/class_description.h"
#include "engine/material.h"
#include "engine/renderer.h"

namespace shell {

// The copies one component made.
class MaterialCopies {
  public:
    // Gives the renderer a copy of its shared material drawing in `renderQueue`; a renderer
    // without a shared material is skipped.
    void GiveCopy(engine::Renderer& renderer, int renderQueue);
    std::vector<engine::Material*> List() const;
    // Destroys every copy (the renderers' handles on them turn null).
    void DestroyAll() { copies_.clear(); }

  private:
    std::vector<std::unique_ptr<engine::Material>> copies_;
};

class SetParticleRenderQueue : public engine::Behaviour {
  public:
    int renderQueue = 4000;

    void Start() override { Apply(); }
    void OnDestroy() override { copies_.DestroyAll(); }
    // For every particle system of the object and its active descendants whose own object has
    // no SetParticleRenderQueue (a nested one handles its own; this object's are skipped too)
    // and whose renderer has a shared material.
    void Apply();
    std::vector<engine::Material*> matList() const { return copies_.List(); }

    template <class D>
    static void Describe(D& d) {
        d.Name("SetParticleRenderQueue").Base(engine::kClass<engine::Behaviour>);
        d.Field("renderQueue", &SetParticleRenderQueue::renderQueue);
    }

  private:
    MaterialCopies copies_;
};

class SetMeshRenderQueue : public engine::Behaviour {
  public:
    int renderQueue = 3500;

    void Start() override { Apply(); }
    void OnDestroy() override { copies_.DestroyAll(); }
    // For every mesh renderer of the object and its active descendants.
    void Apply();
    std::vector<engine::Material*> matList() const { return copies_.List(); }

    template <class D>
    static void Describe(D& d) {
        d.Name("SetMeshRenderQueue").Base(engine::kClass<engine::Behaviour>);
        d.Field("renderQueue", &SetMeshRenderQueue::renderQueue);
    }

  private:
    MaterialCopies copies_;
};

}  // namespace shell
