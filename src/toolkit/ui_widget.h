#pragma once
// The common part of what the toolkit draws (sprites, labels): a tint colour whose alpha is the
// widget's opacity.

#include "engine/behaviour.h"
#include "engine/color.h"

namespace toolkit {

class UIWidget : public engine::Behaviour {
  public:
    const engine::Color& color() const { return color_; }
    void SetColor(const engine::Color& color);
    // The colour's alpha, kept within 0..1.
    float alpha() const { return color_.a; }
    void SetAlpha(float alpha);

  protected:
    engine::Color color_{1, 1, 1, 1};
};

}  // namespace toolkit
