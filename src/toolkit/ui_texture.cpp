/*
 * Supplies the base class with a texture, the part of it to show and a border. The setters store a
 * value and mark the widget changed; Source later turns the stored values into UV boxes, using
 * whichever texture mainTexture settles on.
 */
#include "toolkit/ui_texture.h"

#include <cmath>

#include "engine/texture2d.h"

namespace toolkit {

engine::Texture2D* UITexture::mainTexture() const {
    if (engine::Texture2D* t = texture_.Get()) return t;
    return UIBasicSprite::mainTexture();
}

void UITexture::SetMainTexture(engine::Texture2D* t) {
    texture_ = engine::Handle<engine::Texture2D>(t);
    MarkAsChanged();
}

void UITexture::SetUVRect(engine::Rect r) {
    if (r == uvRect_) return;
    uvRect_ = r;
    MarkAsChanged();
}

void UITexture::SetBorder(engine::Vector4 b) {
    if (b == border_) return;
    border_ = b;
    MarkAsChanged();
}

bool UITexture::Source(engine::Box& outer, engine::Box& inner, engine::Vector2& pixels) const {
    engine::Texture2D* t = mainTexture();
    if (!t || t->Width() <= 0 || t->Height() <= 0) return false;
    float w = static_cast<float>(t->Width()), h = static_cast<float>(t->Height());
    outer = {uvRect_.XMin(), uvRect_.YMin(), uvRect_.XMax(), uvRect_.YMax()};
    // The border is in texture pixels, so it is divided by the texture's full size, not by the
    // uvRect part: 16 pixels of a 256 wide texture move the inner edge by 0.0625.
    inner = {outer.x0 + border_.x / w, outer.y0 + border_.y / h, outer.x1 - border_.z / w,
             outer.y1 - border_.w / h};
    pixels = {uvRect_.width * w, uvRect_.height * h};
    return true;
}

void UITexture::MakePixelPerfect() {
    engine::Texture2D* t = mainTexture();
    if (!t || (type() != Type::Simple && type() != Type::Filled)) return;
    SetDimensions(static_cast<int>(std::lround(t->Width() * uvRect_.width * pixelSize)),
                  static_cast<int>(std::lround(t->Height() * uvRect_.height * pixelSize)));
}

}  // namespace toolkit
