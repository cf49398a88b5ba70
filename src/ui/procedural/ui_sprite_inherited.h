#pragma once
// A toolkit sprite that works out its texture coordinates, flip and colour and leaves the
// geometry to a derived class (OnFillSprite): without a main texture or an atlas entry of its
// name it draws nothing. The colour is the widget's with its final alpha, as 8-bit RGBA.
// The toolkit calls the widget's post-fill callback afterwards with the buffer offset where
// this fill began.

#include <vector>

#include "engine/class_description.h"
#include "engine/color.h"
#include "engine/rect.h"
#include "engine/vector4.h"
#include "toolkit/ui_sprite.h"

namespace shell {

class UISpriteInherited : public toolkit::UISprite {
  public:
    // The whole sprite and the sprite less its borders, in texture coordinates (x, y, width,
    // height from the bottom left), as of the last fill.
    engine::Rect mOuterUV;
    engine::Rect mInnerUV;

    template <class D>
    static void Describe(D& d) {
        d.Name("UISpriteInherited").Base(engine::kClass<toolkit::UISprite>);
    }

  protected:
    void OnFill(std::vector<engine::Vector3>& verts, std::vector<engine::Vector2>& uvs,
                std::vector<engine::Color>& cols) final;
    // uv: (s0, t0, s1, t1), the outer rectangle's corners after flipping.
    virtual void OnFillSprite(std::vector<engine::Vector3>& verts,
                              std::vector<engine::Vector2>& uvs, std::vector<engine::Color>& cols,
                              const engine::Vector4& uv, const engine::Color& color) = 0;
};

}  // namespace shell
