#pragma once
// Holds the mesh that a mesh renderer on the same object draws.

#include "engine/class_description.h"
#include "engine/component.h"
#include "engine/handle.h"
#include "engine/mesh.h"

namespace engine {

class MeshFilter : public Component {
  public:
    MeshFilter() { SetStepped(false); }

    Handle<Mesh> sharedMesh;

    template <class D>
    static void Describe(D& d) {
        d.Name("MeshFilter").Base(kClass<Component>);
        d.Field("sharedMesh", &MeshFilter::sharedMesh);
    }
};

}  // namespace engine
