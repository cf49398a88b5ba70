#pragma once
// A whole texture (or its uvRect part) drawn as a widget, with the fill types of
// UIBasicSprite; `border` (texture pixels) is what sliced and tiled keep.

#include "engine/class_description.h"
#include "engine/handle.h"
#include "engine/rect.h"
#include "toolkit/ui_basic_sprite.h"

namespace toolkit {

class UITexture : public UIBasicSprite {
  public:
    engine::Texture2D* mainTexture() const override;
    void SetMainTexture(engine::Texture2D* t);
    engine::Rect uvRect() const { return uvRect_; }
    void SetUVRect(engine::Rect r);
    engine::Vector4 border() const override { return border_; }
    void SetBorder(engine::Vector4 b);
    void MakePixelPerfect() override;

    template <class D>
    static void Describe(D& d) {
        d.Name("UITexture").Base(engine::kClass<UIBasicSprite>);
        // By handle, so a template names the texture as an asset and a copy keeps it.
        d.Property(
            "mainTexture",
            [](const UITexture& t) { return engine::Handle<engine::Texture2D>(t.mainTexture()); },
            [](UITexture& t, engine::Handle<engine::Texture2D> tex) {
                t.SetMainTexture(tex.Get());
            });
        d.Property("uvRect", &UITexture::uvRect, &UITexture::SetUVRect);
        d.Property("border", &UITexture::border, &UITexture::SetBorder);
    }

  protected:
    bool Source(engine::Box& outer, engine::Box& inner, engine::Vector2& pixels) const override;

  private:
    engine::Handle<engine::Texture2D> texture_;
    engine::Rect uvRect_{0, 0, 1, 1};
    engine::Vector4 border_;
};

}  // namespace toolkit
