/*
 * Turns an image source and the fill settings into the widget's vertices, texture coordinates and
 * colours. The setters ignore equal values and otherwise mark the widget changed. OnFill asks the
 * subclass for the image through Source, applies flip and draw region, and leaves the quads to the
 * engine's SpriteGeometry according to the type.
 */
#include "toolkit/ui_basic_sprite.h"

#include <algorithm>
#include <cmath>

namespace toolkit {

void UIBasicSprite::SetType(Type t) {
    if (t == type_) return;
    type_ = t;
    MarkAsChanged();
}

void UIBasicSprite::SetFlip(Flip f) {
    if (f == flip_) return;
    flip_ = f;
    MarkAsChanged();
}

void UIBasicSprite::SetFillDirection(FillDirection d) {
    if (d == fillDirection_) return;
    fillDirection_ = d;
    MarkAsChanged();
}

void UIBasicSprite::SetFillAmount(float a) {
    // NaN would pass through the clamp and, being unequal even to itself, would count as a change
    // on each call; it is taken as 0.
    a = std::isnan(a) ? 0.0f : std::clamp(a, 0.0f, 1.0f);
    if (a == fillAmount_) return;
    fillAmount_ = a;
    MarkAsChanged();
}

void UIBasicSprite::SetInvert(bool i) {
    if (i == invert_) return;
    invert_ = i;
    MarkAsChanged();
}

void UIBasicSprite::SetFillCenter(bool c) {
    if (c == fillCenter_) return;
    fillCenter_ = c;
    MarkAsChanged();
}

void UIBasicSprite::SetIsGrey(bool g) {
    if (g == grey_) return;
    grey_ = g;
    MarkAsChanged();
}

void UIBasicSprite::SetDrawRegion(engine::Vector4 r) {
    r = {std::clamp(r.x, 0.0f, 1.0f), std::clamp(r.y, 0.0f, 1.0f), std::clamp(r.z, 0.0f, 1.0f),
         std::clamp(r.w, 0.0f, 1.0f)};
    if (r == drawRegion_) return;
    drawRegion_ = r;
    MarkAsChanged();
}

engine::Color UIBasicSprite::drawingColor() const {
    engine::Color c = UIWidget::drawingColor();
    if (grey_) {
        // Rec. 601 luminance: how bright the colour looks.
        float l = 0.299f * c.r + 0.587f * c.g + 0.114f * c.b;
        c = {l, l, l, c.a};
    }
    return c;
}

int UIBasicSprite::minWidth() const {
    // Only sliced and tiled images keep their borders at a fixed size, so only they need room for
    // them.
    if (type_ != Type::Sliced && type_ != Type::Tiled) return UIWidget::minWidth();
    engine::Vector4 b = border();
    // Borders of 10 left and 12 right at a pixelSize of 0.5 give 11 units, unless the widget's own
    // minimum is larger.
    return std::max(UIWidget::minWidth(), static_cast<int>(std::lround((b.x + b.z) * pixelSize)));
}

int UIBasicSprite::minHeight() const {
    if (type_ != Type::Sliced && type_ != Type::Tiled) return UIWidget::minHeight();
    engine::Vector4 b = border();
    return std::max(UIWidget::minHeight(), static_cast<int>(std::lround((b.y + b.w) * pixelSize)));
}

void UIBasicSprite::OnFill(std::vector<engine::Vector3>& verts, std::vector<engine::Vector2>& uvs,
                           std::vector<engine::Color>& cols) {
    engine::Box outer, inner;
    engine::Vector2 pixels;
    // With no image the buffers stay untouched; the base class's Source always answers so.
    if (!Source(outer, inner, pixels)) return;
    // Swapping the coordinate edges mirrors the image while the vertices stay in place.
    if (flip_ == Flip::Horizontally || flip_ == Flip::Both) {
        std::swap(outer.x0, outer.x1);
        std::swap(inner.x0, inner.x1);
    }
    if (flip_ == Flip::Vertically || flip_ == Flip::Both) {
        std::swap(outer.y0, outer.y1);
        std::swap(inner.y0, inner.y1);
    }
    engine::Vector4 d = drawingDimensions();
    engine::Vector4 r = drawRegion_;
    engine::SpriteGeometryInput in;
    // The region's fractions are mapped onto the drawing rectangle: for x from -50 to 50, a left
    // of 0.25 and a right of 1 give -25 to 50.
    in.rect = {d.x + (d.z - d.x) * r.x, d.y + (d.w - d.y) * r.y, d.x + (d.z - d.x) * r.z,
               d.y + (d.w - d.y) * r.w};
    in.outer = outer;
    in.inner = inner;
    engine::Vector4 b = border();
    in.left = b.x * pixelSize, in.bottom = b.y * pixelSize;
    in.right = b.z * pixelSize, in.top = b.w * pixelSize;
    in.color = drawingColor();
    engine::QuadBuffer q;
    switch (type_) {
        case Type::Simple:
            engine::SpriteGeometry::Simple(in, q);
            break;
        case Type::Sliced:
            engine::SpriteGeometry::Sliced(in, fillCenter_, q);
            break;
        case Type::Tiled: {
            // One tile is the image without its borders: 64 pixels wide with 8 on each side, at a
            // pixelSize of 2, gives 96 units.
            engine::Vector2 tile{(pixels.x - b.x - b.z) * pixelSize,
                                 (pixels.y - b.y - b.w) * pixelSize};
            engine::SpriteGeometry::Tiled(in, tile, fillCenter_, q);
            break;
        }
        case Type::Filled: {
            // The cast relies on FillDirection and engine::FillMethod having the same numbering;
            // change them together.
            engine::FillMethod m =
                static_cast<engine::FillMethod>(static_cast<int>(fillDirection_));
            bool linear = m == engine::FillMethod::Horizontal || m == engine::FillMethod::Vertical;
            // Invert takes one of two routes. A linear fill passes 1 as its third argument and
            // false as the last; a radial fill passes 0 there and true as the last.
            engine::SpriteGeometry::Filled(in, m, linear && invert_ ? 1 : 0, fillAmount_,
                                           !linear && invert_, q);
            break;
        }
    }
    // Appended, so geometry already in the buffers is kept.
    verts.insert(verts.end(), q.verts.begin(), q.verts.end());
    uvs.insert(uvs.end(), q.uvs.begin(), q.uvs.end());
    cols.insert(cols.end(), q.colors.begin(), q.colors.end());
}

}  // namespace toolkit
