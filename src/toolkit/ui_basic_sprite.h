#pragma once
// The common part of sprites and textures: how the image fills the widget's rectangle.
//   Simple   one quad;
//   Sliced   nine parts, the borders kept at their pixel size (times pixelSize);
//   Tiled    the inside repeated at its own pixel size, the borders kept;
//   Filled   part of the image (fillAmount), cut along fillDirection (Horizontal from the
//            left, Vertical from the bottom; invert from the other side) or swept around the
//            bottom-left corner (Radial90), the bottom edge's middle (Radial180) or the centre
//            from the bottom (Radial360), counter-clockwise unless invert.
// flip mirrors the texture coordinates; a grey sprite draws in the luminance of its colour.
// drawRegion (0..1 of the rectangle: left, bottom, right, top) cuts what is drawn.

#include "engine/class_description.h"
#include "engine/material.h"
#include "engine/ui/sprite_geometry.h"
#include "toolkit/ui_widget.h"

namespace toolkit {

class UIBasicSprite : public UIWidget {
  public:
    enum class Type { Simple = 0, Sliced = 1, Tiled = 2, Filled = 3 };
    enum class FillDirection {
        Horizontal = 0,
        Vertical = 1,
        Radial90 = 2,
        Radial180 = 3,
        Radial360 = 4
    };
    enum class Flip { Nothing = 0, Horizontally = 1, Vertically = 2, Both = 3 };

    Type type() const { return type_; }
    void SetType(Type t);
    Flip flip() const { return flip_; }
    void SetFlip(Flip f);
    FillDirection fillDirection() const { return fillDirection_; }
    void SetFillDirection(FillDirection d);
    // Clamped to 0..1.
    float fillAmount() const { return fillAmount_; }
    void SetFillAmount(float a);
    bool invert() const { return invert_; }
    void SetInvert(bool i);
    bool fillCenter() const { return fillCenter_; }
    void SetFillCenter(bool c);
    bool isGrey() const { return grey_; }
    void SetIsGrey(bool g);
    engine::Vector4 drawRegion() const { return drawRegion_; }
    void SetDrawRegion(engine::Vector4 r);
    // Local units per texture pixel.
    float pixelSize = 1;

    engine::Color drawingColor() const override;
    // Borders in texture pixels: left, bottom, right, top.
    virtual engine::Vector4 border() const { return {}; }
    int minWidth() const override;
    int minHeight() const override;

    template <class D>
    static void Describe(D& d) {
        d.Name("UIBasicSprite").Base(engine::kClass<UIWidget>);
        d.Property("type", &UIBasicSprite::type, &UIBasicSprite::SetType);
        d.Property("flip", &UIBasicSprite::flip, &UIBasicSprite::SetFlip);
        d.Property("fillDirection", &UIBasicSprite::fillDirection,
                   &UIBasicSprite::SetFillDirection);
        d.Property("fillAmount", &UIBasicSprite::fillAmount, &UIBasicSprite::SetFillAmount);
        d.Property("invert", &UIBasicSprite::invert, &UIBasicSprite::SetInvert);
        d.Property("centerType", &UIBasicSprite::fillCenter, &UIBasicSprite::SetFillCenter);
        d.Property("isGrey", &UIBasicSprite::isGrey, &UIBasicSprite::SetIsGrey);
        d.Property("drawRegion", &UIBasicSprite::drawRegion, &UIBasicSprite::SetDrawRegion);
        d.Field("pixelSize", &UIBasicSprite::pixelSize);
    }

  protected:
    // The image's outer and inner texture coordinates (before flipping) and its size in texture
    // pixels; false when there is nothing to draw.
    virtual bool Source(engine::Box& outer, engine::Box& inner, engine::Vector2& pixels) const {
        return false;
    }
    void OnFill(std::vector<engine::Vector3>& verts, std::vector<engine::Vector2>& uvs,
                std::vector<engine::Color>& cols) override;

  private:
    Type type_ = Type::Simple;
    Flip flip_ = Flip::Nothing;
    FillDirection fillDirection_ = FillDirection::Radial360;
    float fillAmount_ = 1;
    bool invert_ = false;
    bool fillCenter_ = true;
    bool grey_ = false;
    engine::Vector4 drawRegion_{0, 0, 1, 1};
};

}  // namespace toolkit
