#pragma once
// A canvas graphic that shows a sprite (or a plain colour without one): simple, sliced (nine
// parts, borders at the sprite's own size), tiled or filled (see sprite_geometry.h). Sprite
// pixels map to canvas units by the sprite's pixelsPerUnit against the canvas's
// referencePixelsPerUnit.

#include "engine/class_description.h"
#include "engine/handle.h"
#include "engine/sprite.h"
#include "engine/ui/graphic.h"
#include "engine/ui/sprite_geometry.h"

namespace engine {

class Image : public Graphic, public CanvasRaycastFilter {
  public:
    enum class Type { Simple = 0, Sliced = 1, Tiled = 2, Filled = 3 };

    Sprite* sprite() const { return sprite_.Get(); }
    void SetSprite(Sprite* s);
    // Shown instead of `sprite` while set (animations swap it).
    Sprite* overrideSprite() const { return override_.Get() ? override_.Get() : sprite_.Get(); }
    void SetOverrideSprite(Sprite* s);

    Type type() const { return type_; }
    void SetType(Type t);
    // A simple or filled image keeps the sprite's aspect, centred in its rectangle.
    bool preserveAspect = false;
    bool fillCenter = true;
    FillMethod fillMethod = FillMethod::Radial360;
    float fillAmount() const { return fillAmount_; }
    // Clamped to 0..1.
    void SetFillAmount(float amount);
    bool fillClockwise = true;
    int fillOrigin = 0;

    Texture2D* mainTexture() const override;
    // Canvas units per sprite pixel.
    float pixelsPerUnit() const;
    // The rectangle takes the sprite's size.
    void SetNativeSize() override;
    // Every point of the rectangle is a hit; derived images narrow it.
    bool IsRaycastLocationValid(Vector2 screenPoint, EventCamera* eventCamera) const override;

    template <class D>
    static void Describe(D& d) {
        d.Name("Image").Base(kClass<Graphic>);
        // By handle, so a template names the sprite as an asset and a copy keeps it; the
        // override is run-time state (an animation's) and stays with the original.
        d.Property(
            "sprite", [](const Image& i) { return Handle<Sprite>(i.sprite()); },
            [](Image& i, Handle<Sprite> s) { i.SetSprite(s.Get()); });
        d.Property("overrideSprite", &Image::overrideSprite, &Image::SetOverrideSprite,
                   kScriptOnly);
        d.Property("type", &Image::type, &Image::SetType);
        d.Property("preserveAspect", FieldGetter(&Image::preserveAspect),
                   DirtyingSetter(&Image::preserveAspect));
        d.Property("fillCenter", FieldGetter(&Image::fillCenter),
                   DirtyingSetter(&Image::fillCenter));
        d.Property("fillMethod", FieldGetter(&Image::fillMethod),
                   DirtyingSetter(&Image::fillMethod));
        d.Property("fillAmount", &Image::fillAmount, &Image::SetFillAmount);
        d.Property("fillClockwise", FieldGetter(&Image::fillClockwise),
                   DirtyingSetter(&Image::fillClockwise));
        d.Property("fillOrigin", FieldGetter(&Image::fillOrigin),
                   DirtyingSetter(&Image::fillOrigin));
    }

  protected:
    void OnPopulateMesh(VertexHelper& vh) override;

  private:
    Handle<Sprite> sprite_;
    Handle<Sprite> override_;
    Type type_ = Type::Simple;
    float fillAmount_ = 1;
};

}  // namespace engine
