#pragma once
// A sprite drawn as two quads that share the diagonal from the bottom-left to the top-right
// corner and leave the top-left and bottom-right corners cut off (triangles whose legs are 0.3
// of the sides): a "piece" of a card or a banner.

#include "engine/class_description.h"
#include "ui/procedural/ui_sprite_inherited.h"

namespace shell {

class UIPieceSprite : public UISpriteInherited {
  public:
    // How far along each side the cut corners begin.
    static constexpr float kCut = 0.7f;

    template <class D>
    static void Describe(D& d) {
        d.Name("UIPieceSprite").Base(engine::kClass<UISpriteInherited>);
    }

  protected:
    void OnFillSprite(std::vector<engine::Vector3>& verts, std::vector<engine::Vector2>& uvs,
                      std::vector<engine::Color>& cols, const engine::Vector4& uv,
                      const engine::Color& color) override;
};

}  // namespace shell
