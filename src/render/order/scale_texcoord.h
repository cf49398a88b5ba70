#pragma once
// Tells an atlas's shared sprite material where the sprite on its object lies in the atlas
// ("_WidthRate", "_HeightRate", "_XOffset", "_YOffset"), on creation and every frame, and sizes
// the sprite to its pixels.

#include "engine/behaviour.h"
#include "engine/class_description.h"
#include "toolkit/ui_sprite.h"

namespace shell {

class ScaleTexcoord : public engine::Behaviour {
  public:
    engine::Handle<toolkit::UISprite> s;
    float wr = 0, hr = 0, offX = 0, offY = 0;

    void Awake() override;
    void Update() override { Apply(); }
    // Computes the rates and offsets and writes them; false (nothing written) without a sprite
    // in an atlas with a texture.
    bool Apply();

    template <class D>
    static void Describe(D& d) {
        d.Name("ScaleTexcoord").Base(engine::kClass<engine::Behaviour>);
        d.Field("s", &ScaleTexcoord::s, engine::kScriptOnlyReadOnly);
        d.Field("wr", &ScaleTexcoord::wr, engine::kScriptOnlyReadOnly);
        d.Field("hr", &ScaleTexcoord::hr, engine::kScriptOnlyReadOnly);
        d.Field("offX", &ScaleTexcoord::offX, engine::kScriptOnlyReadOnly);
        d.Field("offY", &ScaleTexcoord::offY, engine::kScriptOnlyReadOnly);
    }
};

}  // namespace shell
