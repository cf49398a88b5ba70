/*
 * Turns a sprite, or a plain colour without one, into the quads of a canvas graphic. The setters
 * store state and mark the graphic dirty; OnPopulateMesh later rebuilds the mesh from that state.
 * It gathers rectangle, colour, UVs and borders into one SpriteGeometryInput, lets SpriteGeometry
 * lay out the quads for the chosen type, then copies them to the vertex helper. Texture, scale,
 * native size and mesh all read overrideSprite(), so an override replaces the sprite in each of
 * them.
 */
#include "engine/ui/image.h"

#include <algorithm>
#include <cmath>

#include "engine/rect_transform.h"
#include "engine/sprite.h"
#include "engine/texture2d.h"
#include "engine/ui/canvas.h"

namespace engine {

void Image::SetSprite(Sprite* s) {
    if (s == sprite_.Get()) return;
    sprite_ = Handle<Sprite>(s);
    SetAllDirty();
}

void Image::SetOverrideSprite(Sprite* s) {
    override_ = Handle<Sprite>(s);
    SetAllDirty();
}

void Image::SetType(Type t) {
    type_ = t;
    SetVerticesDirty();
}

void Image::SetFillAmount(float amount) {
    // NaN passes through std::clamp unchanged and never equals the stored amount, so it is turned
    // into 0 first.
    float a = std::isnan(amount) ? 0.0f : std::clamp(amount, 0.0f, 1.0f);
    if (a == fillAmount_) return;
    fillAmount_ = a;
    SetVerticesDirty();
}

Texture2D* Image::mainTexture() const {
    if (Sprite* s = overrideSprite(); s && s->GetTexture()) return s->GetTexture();
    return Graphic::mainTexture();
}

float Image::pixelsPerUnit() const {
    float ref = 100;
    if (Canvas* c = canvas()) ref = c->referencePixelsPerUnit;
    Sprite* s = overrideSprite();
    float sp = s ? s->PixelsPerUnit() : 100;
    // Sprite pixels per canvas unit, hence a divisor: a sprite at 200 against a reference of 100
    // gives 2, and a 10 pixel border becomes 5 units. A zero or negative value on either side
    // gives 1, which keeps callers from dividing by zero.
    return ref > 0 && sp > 0 ? sp / ref : 1;
}

void Image::SetNativeSize() {
    Sprite* s = overrideSprite();
    RectTransform* rt = rectTransform();
    if (!s || !rt) return;
    float ppu = pixelsPerUnit();
    // With both anchors at one point the size delta is the whole size, not an addition to a
    // stretched one.
    rt->SetAnchorMax(rt->AnchorMin());
    rt->SetSizeDelta({s->GetRect().width / ppu, s->GetRect().height / ppu});
    SetAllDirty();
}

bool Image::IsRaycastLocationValid(Vector2, EventCamera*) const {
    return true;
}

void Image::OnPopulateMesh(VertexHelper& vh) {
    vh.Clear();
    RectTransform* rt = rectTransform();
    if (!rt) return;
    Sprite* s = overrideSprite();
    Rect r = rt->GetRect();
    SpriteGeometryInput in;
    in.rect = {r.XMin(), r.YMin(), r.XMax(), r.YMax()};
    in.color = color();
    in.outer = in.inner = {0, 0, 1, 1};
    if (s) {
        SpriteGeometry::SpriteUV(*s, in.outer, in.inner);
        float ppu = pixelsPerUnit();
        const SpriteBorder& b = s->Border();
        in.left = b.left / ppu, in.bottom = b.bottom / ppu;
        in.right = b.right / ppu, in.top = b.top / ppu;
        if (preserveAspect && (type_ == Type::Simple || type_ == Type::Filled) &&
            s->GetRect().height > 0 && r.height > 0) {
            float aspect = s->GetRect().width / s->GetRect().height;
            float w = r.width, h = r.height;
            // Shrinks the side that is too long and shares the spare room out by the pivot. A
            // square sprite in a 200x100 rectangle gets nw = 100; with pivot x 0.5, x0 moves right
            // by 50 and x1 ends 100 further on.
            if (w / h > aspect) {
                float nw = h * aspect;
                in.rect.x0 += (w - nw) * rt->Pivot().x;
                in.rect.x1 = in.rect.x0 + nw;
            } else {
                float nh = w / aspect;
                in.rect.y0 += (h - nh) * rt->Pivot().y;
                in.rect.y1 = in.rect.y0 + nh;
            }
        }
    }
    QuadBuffer q;
    // Without a sprite, Sliced and Tiled fall back to Simple, so the Tiled case below can rely on
    // s being set.
    Type t = s ? type_ : (type_ == Type::Filled ? Type::Filled : Type::Simple);
    switch (t) {
        case Type::Simple:
            SpriteGeometry::Simple(in, q);
            break;
        case Type::Sliced:
            SpriteGeometry::Sliced(in, fillCenter, q);
            break;
        case Type::Tiled: {
            float ppu = pixelsPerUnit();
            // The repeated part is the sprite without its borders: 64 pixels wide with borders of
            // 8 gives a tile of 48 / ppu.
            Vector2 tile{(s->GetRect().width - s->Border().left - s->Border().right) / ppu,
                         (s->GetRect().height - s->Border().bottom - s->Border().top) / ppu};
            SpriteGeometry::Tiled(in, tile, fillCenter, q);
            break;
        }
        case Type::Filled:
            SpriteGeometry::Filled(in, fillMethod, fillOrigin, fillAmount_, fillClockwise, q);
            break;
    }
    for (std::size_t i = 0; i + 3 < q.verts.size(); i += 4) {
        UIVertex quad[4];
        for (std::size_t k = 0; k < 4; ++k)
            quad[k] = {q.verts[i + k], q.colors[i + k], q.uvs[i + k]};
        vh.AddUIVertexQuad(quad);
    }
}

}  // namespace engine
