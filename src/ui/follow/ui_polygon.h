#pragma once
// A hit area of irregular shape for buttons: a canvas image that draws nothing and takes the
// pointer only inside the 2D polygon collider on its object (none: nowhere).

#include "engine/class_description.h"
#include "engine/handle.h"
#include "engine/ui/image.h"
#include "engine/ui/polygon_collider_2d.h"

namespace shell {

class UIPolygon : public engine::Image {
  public:
    engine::Handle<engine::PolygonCollider2D> m_Polygon;

    // The collider of its own object, looked up on first use.
    engine::PolygonCollider2D* polygon();

    bool IsRaycastLocationValid(engine::Vector2 screenPoint,
                                engine::EventCamera* eventCamera) const override;

    template <class D>
    static void Describe(D& d) {
        d.Name("UIPolygon").Base(engine::kClass<engine::Image>);
        d.Property("polygon", &UIPolygon::polygon, engine::kScriptOnlyReadOnly);
    }

  protected:
    void OnPopulateMesh(engine::VertexHelper& vh) override { vh.Clear(); }
};

}  // namespace shell
