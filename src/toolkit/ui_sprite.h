#pragma once
// A sprite from an atlas, named by its sprite name; the loading screen swaps the logo this way.

#include <string>

#include "engine/field_codec.h"
#include "engine/sprite_atlas.h"
#include "toolkit/ui_widget.h"

namespace toolkit {

class UISprite : public UIWidget {
  public:
    std::string spriteName;
    engine::Handle<engine::SpriteAtlas> atlas;

    // The atlas entry of spriteName (nullptr without an atlas or such a sprite).
    engine::Sprite* GetAtlasSprite() const {
        engine::SpriteAtlas* a = atlas.Get();
        return a ? a->GetSprite(spriteName) : nullptr;
    }
    // Sizes the widget to its sprite's pixels.
    void MakePixelPerfect() {
        if (engine::Sprite* s = GetAtlasSprite()) {
            width = static_cast<int>(s->GetRect().width + 0.5f);
            height = static_cast<int>(s->GetRect().height + 0.5f);
            MarkAsChanged();
        }
    }

    template <class D>
    static void Describe(D& d) {
        d.Name("UISprite").Base(engine::kClass<UIWidget>);
        d.Field("spriteName", &UISprite::spriteName);
        d.Field("atlas", &UISprite::atlas);
    }
};

}  // namespace toolkit
