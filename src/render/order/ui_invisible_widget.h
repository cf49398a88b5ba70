#pragma once
// A toolkit widget that draws nothing but takes a place among its panel's widgets: a draw call
// with its render queue, which BindRenderQueueToWidget hands to a 3D renderer. Its geometry is
// four vertices on one line (nothing visible), filled once; the toolkit never refills it.

#include <memory>

#include "engine/class_description.h"
#include "engine/texture2d.h"
#include "toolkit/ui_widget.h"

namespace shell {

class UIInvisibleWidget : public toolkit::UIWidget {
  public:
    void Awake() override;

    // Its own empty texture and its (never set) material, whatever is written.
    engine::Texture2D* mainTexture() const override { return mTex.get(); }
    engine::Material* material() const override { return mMat.Get(); }

    template <class D>
    static void Describe(D& d) {
        d.Name("UIInvisibleWidget").Base(engine::kClass<toolkit::UIWidget>);
    }

  private:
    // The smallest texture there is stands for an empty one.
    std::unique_ptr<engine::Texture2D> mTex;
    engine::Handle<engine::Material> mMat;
};

}  // namespace shell
