#pragma once
// The common part of what the toolkit draws (sprites, labels): a tint colour whose alpha is the
// widget's opacity.

#include "engine/behaviour.h"
#include "engine/class_description.h"
#include "engine/color.h"

namespace toolkit {

class UIWidget : public engine::Behaviour {
  public:
    const engine::Color& color() const { return color_; }
    void SetColor(const engine::Color& color);
    // The colour's alpha, kept within 0..1.
    float alpha() const { return color_.a; }
    void SetAlpha(float alpha);

    // Through the setters, so a file cannot store an alpha past 0..1.
    template <class D>
    static void Describe(D& d) {
        d.Name("UIWidget").Base(engine::kClass<engine::Behaviour>);
        // The colour by value: a script keeping it does not hold the widget.
        d.Property(
            "color", [](const UIWidget& w) { return w.color(); }, &UIWidget::SetColor);
        d.Property("alpha", &UIWidget::alpha, &UIWidget::SetAlpha);
    }

  protected:
    engine::Color color_{1, 1, 1, 1};
};

}  // namespace toolkit
