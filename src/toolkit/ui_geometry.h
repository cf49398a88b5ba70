#pragma once
// The vertices a widget fills for its panel: positions in the widget's own space, texture
// coordinates and colours, and the positions carried into the panel's space.

#include <vector>

#include "engine/color.h"
#include "engine/matrix4x4.h"
#include "engine/vector2.h"
#include "engine/vector3.h"

namespace toolkit {

class UIGeometry {
  public:
    std::vector<engine::Vector3> verts;
    std::vector<engine::Vector2> uvs;
    std::vector<engine::Color> cols;
    // `verts` in the panel's space, written by ApplyTransform.
    std::vector<engine::Vector3> mRtpVerts;

    bool HasVertices() const { return !verts.empty(); }
    void Clear() {
        verts.clear();
        uvs.clear();
        cols.clear();
        mRtpVerts.clear();
    }
    void ApplyTransform(const engine::Matrix4x4& widgetToPanel) {
        mRtpVerts.clear();
        mRtpVerts.reserve(verts.size());
        for (const engine::Vector3& v : verts)
            mRtpVerts.push_back(widgetToPanel.MultiplyPoint3x4(v));
    }
};

}  // namespace toolkit
