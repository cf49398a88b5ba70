#pragma once
// A widget's geometry: quads as four vertices each (bottom-left, top-left, top-right,
// bottom-right) with texture coordinates and colours, in the widget's local space. The panel
// maps them to the screen and batches them into its draw calls.

#include <vector>

#include "engine/color.h"
#include "engine/vector2.h"
#include "engine/vector3.h"

namespace toolkit {

class UIGeometry {
  public:
    std::vector<engine::Vector3> verts;
    std::vector<engine::Vector2> uvs;
    std::vector<engine::Color> cols;

    bool hasVertices() const { return !verts.empty(); }
    void Clear() {
        verts.clear();
        uvs.clear();
        cols.clear();
    }
};

}  // namespace toolkit
