#pragma once
// The common part of what the toolkit draws (sprites, labels): a tint colour whose alpha is the
// widget's opacity, a size in pixels, the geometry it fills for its panel and the draw call the
// panel batched it into.

#include "engine/behaviour.h"
#include "engine/class_description.h"
#include "engine/color.h"
#include "engine/handle.h"
#include "engine/material.h"
#include "engine/texture2d.h"
#include "toolkit/ui_draw_call.h"
#include "toolkit/ui_geometry.h"

namespace toolkit {

class UIWidget : public engine::Behaviour {
  public:
    const engine::Color& color() const { return color_; }
    void SetColor(const engine::Color& color);
    // The colour's alpha, kept within 0..1.
    float alpha() const { return color_.a; }
    void SetAlpha(float alpha);

    // Size in pixels.
    int width = 100;
    int height = 100;

    // What it draws with; a widget class that draws nothing of its own may refuse the writes.
    virtual engine::Texture2D* mainTexture() const { return mainTexture_.Get(); }
    virtual void SetMainTexture(engine::Texture2D* texture) { mainTexture_ = texture; }
    virtual engine::Material* material() const { return material_.Get(); }
    virtual void SetMaterial(engine::Material* material) { material_ = material; }

    // Set when the widget must fill its geometry again; the panel clears it after a fill.
    bool mChanged = true;
    // Whether the panel asks the widget to fill its geometry at all.
    bool fillGeometry = true;
    UIGeometry geometry;
    // The batch its panel draws it in (none until a panel batched it).
    engine::Handle<UIDrawCall> drawCall;

    void MarkAsChanged() { mChanged = true; }

    // Through the setters, so a file cannot store an alpha past 0..1.
    template <class D>
    static void Describe(D& d) {
        d.Name("UIWidget").Base(engine::kClass<engine::Behaviour>);
        // The colour by value: a script keeping it does not hold the widget.
        d.Property(
            "color", [](const UIWidget& w) { return w.color(); }, &UIWidget::SetColor);
        d.Property("alpha", &UIWidget::alpha, &UIWidget::SetAlpha);
        d.Property(
            "width", [](const UIWidget& w) { return w.width; },
            [](UIWidget& w, int v) { w.width = v; });
        d.Property(
            "height", [](const UIWidget& w) { return w.height; },
            [](UIWidget& w, int v) { w.height = v; });
    }

  protected:
    engine::Color color_{1, 1, 1, 1};

  private:
    engine::Handle<engine::Texture2D> mainTexture_;
    engine::Handle<engine::Material> material_;
};

}  // namespace toolkit
