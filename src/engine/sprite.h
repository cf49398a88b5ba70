#pragma once
// A sprite: a rectangle of a texture with a pivot, a nine-slice border and a pixel density.
// Sprites come out of sprite atlases, which own them.

#include <string>

#include "engine/asset.h"
#include "engine/rect.h"
#include "engine/texture2d.h"
#include "engine/vector2.h"

namespace engine {

struct SpriteBorder {
    float left = 0, bottom = 0, right = 0, top = 0;
};

class Sprite : public Asset {
  public:
    static constexpr AssetType kAssetType = AssetType::Sprite;

    Sprite(std::string name, Rect rect, Vector2 pivot = {0.5f, 0.5f}, SpriteBorder border = {},
           float pixelsPerUnit = 100)
        : Asset(std::move(name), AssetType::Sprite),
          rect_(rect),
          pivot_(pivot),
          border_(border),
          pixelsPerUnit_(pixelsPerUnit) {}

    // In pixels of the texture, x from the left and y from the top.
    const Rect& GetRect() const { return rect_; }
    // From 0 to 1 across the rectangle.
    Vector2 Pivot() const { return pivot_; }
    const SpriteBorder& Border() const { return border_; }
    float PixelsPerUnit() const { return pixelsPerUnit_; }
    // The atlas texture (null until the atlas resolved it, or once it is unloaded).
    Texture2D* GetTexture() const { return texture_.Get(); }
    void SetTexture(Texture2D* texture) { texture_ = texture; }

  private:
    friend class SpriteAtlas;  // cuts a rectangle that reaches past its texture

    Rect rect_;
    Vector2 pivot_;
    SpriteBorder border_;
    float pixelsPerUnit_;
    Handle<Texture2D> texture_;
};

}  // namespace engine
