/*
 * Turns the sprite's pixel rectangle into fractions of the atlas texture and writes them to the
 * atlas's material. Awake caches the sprite handle that every later Apply reads.
 */
#include "render/order/scale_texcoord.h"

#include "engine/scene_object.h"
#include "engine/sprite.h"
#include "engine/sprite_atlas.h"

namespace shell {

void ScaleTexcoord::Awake() {
    s = engine::Handle<toolkit::UISprite>(GetComponent<toolkit::UISprite>());
    // Apply returns true only after resolving the sprite, so `s` can be used here without another
    // check.
    if (Apply()) s->MarkAsChanged();
}

bool ScaleTexcoord::Apply() {
    toolkit::UISprite* sprite = s.Get();
    engine::Sprite* entry = sprite ? sprite->GetAtlasSprite() : nullptr;
    engine::Texture2D* tex = sprite && sprite->atlas() ? sprite->atlas()->GetTexture() : nullptr;
    if (!entry || !tex) return false;
    const engine::Rect& r = entry->GetRect();
    const float w = static_cast<float>(tex->Width()), h = static_cast<float>(tex->Height());
    // For a 1024x512 texture and a 128x64 rectangle at (256, 128): wr = 0.125, offX = 0.25, hr =
    // 0.125 and offY = (128 + 64) / 512 = 0.375. offX is taken at the rectangle's x, but offY at y
    // plus height.
    wr = r.width / w;
    offX = r.x / w;
    hr = r.height / h;
    offY = (r.y + r.height) / h;
    // Without a material, the fields and the pixel size are still updated and the result is still
    // true.
    if (engine::Material* m = sprite->atlas()->GetMaterial()) {
        m->SetFloat("_WidthRate", wr);
        m->SetFloat("_HeightRate", hr);
        m->SetFloat("_XOffset", offX);
        m->SetFloat("_YOffset", offY);
    }
    sprite->MakePixelPerfect();
    return true;
}

}  // namespace shell
