/*
 * Resolves a sprite name against an atlas and hands the result to the base class as a texture, UV
 * boxes, a border and a pixel size. border, Source and MakePixelPerfect look the name up afresh
 * through GetAtlasSprite, so no sprite pointer is kept that a new name or atlas could leave stale.
 * Without a sprite, Source returns false and MakePixelPerfect leaves the size alone.
 */
#include "toolkit/ui_sprite.h"

#include <cmath>

#include "engine/sprite.h"
#include "engine/sprite_atlas.h"
#include "engine/texture2d.h"

namespace toolkit {

void UISprite::SetSpriteName(std::string name) {
    if (name == spriteName) return;
    spriteName = std::move(name);
    MarkAsChanged();
}

void UISprite::SetAtlas(engine::SpriteAtlas* atlas) {
    atlas_ = engine::Handle<engine::SpriteAtlas>(atlas);
    MarkAsChanged();
}

engine::Sprite* UISprite::GetAtlasSprite() const {
    engine::SpriteAtlas* a = atlas_.Get();
    return a && !spriteName.empty() ? a->GetSprite(spriteName) : nullptr;
}

engine::Texture2D* UISprite::mainTexture() const {
    if (engine::SpriteAtlas* a = atlas_.Get(); a && a->GetTexture()) return a->GetTexture();
    return UIBasicSprite::mainTexture();
}

engine::Vector4 UISprite::border() const {
    engine::Sprite* s = GetAtlasSprite();
    if (!s) return {};
    const engine::SpriteBorder& b = s->Border();
    return {b.left, b.bottom, b.right, b.top};
}

bool UISprite::Source(engine::Box& outer, engine::Box& inner, engine::Vector2& pixels) const {
    engine::Sprite* s = GetAtlasSprite();
    if (!s) return false;
    // The sprite's own texture link may be unset; the atlas's texture is the one drawn.
    engine::Texture2D* tex = mainTexture();
    if (!tex || tex->Width() <= 0 || tex->Height() <= 0) return false;
    float w = static_cast<float>(tex->Width()), h = static_cast<float>(tex->Height());
    const engine::Rect& r = s->GetRect();
    const engine::SpriteBorder& b = s->Border();
    // The rect counts y down from the texture's top while v runs up, hence the 1 - y. In a texture
    // 100 pixels high, y 10 and height 20 give v 0.7 to 0.9, and a bottom border of 5 lifts the
    // inner box's lower edge to 0.75.
    outer = {r.x / w, 1 - (r.y + r.height) / h, (r.x + r.width) / w, 1 - r.y / h};
    inner = {(r.x + b.left) / w, 1 - (r.y + r.height - b.bottom) / h, (r.x + r.width - b.right) / w,
             1 - (r.y + b.top) / h};
    pixels = {r.width, r.height};
    return true;
}

void UISprite::MakePixelPerfect() {
    engine::Sprite* s = GetAtlasSprite();
    if (!s) return;
    if (type() == Type::Simple || type() == Type::Filled)
        SetDimensions(static_cast<int>(std::lround(s->GetRect().width * pixelSize)),
                      static_cast<int>(std::lround(s->GetRect().height * pixelSize)));
}

}  // namespace toolkit
