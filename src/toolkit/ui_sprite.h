#pragma once
// A sprite from an atlas, named by its sprite name (the loading screen swaps the logo this
// way), drawn as its UIBasicSprite type says. A name the atlas does not have draws nothing.

#include <string>

#include "engine/class_description.h"
#include "engine/handle.h"
#include "engine/sprite_atlas.h"
#include "toolkit/ui_basic_sprite.h"

namespace engine {
class Sprite;
}  // namespace engine

namespace toolkit {

class UISprite : public UIBasicSprite {
  public:
    // Set directly, a name takes effect on the next fill; SetSpriteName asks for one.
    std::string spriteName;
    void SetSpriteName(std::string name);

    engine::SpriteAtlas* atlas() const { return atlas_.Get(); }
    void SetAtlas(engine::SpriteAtlas* atlas);
    // The atlas's sprite of that name, or null.
    engine::Sprite* GetAtlasSprite() const;

    engine::Texture2D* mainTexture() const override;
    engine::Vector4 border() const override;
    // The widget takes the sprite's pixel size (a simple or filled sprite; times pixelSize).
    void MakePixelPerfect() override;

    template <class D>
    static void Describe(D& d) {
        d.Name("UISprite").Base(engine::kClass<UIBasicSprite>);
        d.Property(
            "spriteName", [](const UISprite& s) { return s.spriteName; }, &UISprite::SetSpriteName);
        // By handle, so a template names the atlas as an asset.
        d.Property(
            "atlas",
            [](const UISprite& s) { return engine::Handle<engine::SpriteAtlas>(s.atlas()); },
            [](UISprite& s, engine::Handle<engine::SpriteAtlas> a) { s.SetAtlas(a.Get()); });
    }

  protected:
    bool Source(engine::Box& outer, engine::Box& inner, engine::Vector2& pixels) const override;

  private:
    engine::Handle<engine::SpriteAtlas> atlas_;
};

}  // namespace toolkit
