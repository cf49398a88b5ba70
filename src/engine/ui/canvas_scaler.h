#pragma once
// Sets the scale factor of the root canvas on its object from the screen size, each frame:
//   ConstantPixelSize     scaleFactor as given (one canvas unit is that many pixels);
//   ScaleWithScreenSize   the screen against referenceResolution: MatchWidthOrHeight blends
//                         the width ratio (match 0) and the height ratio (match 1) on a
//                         logarithmic scale, Expand takes the smaller ratio (the whole
//                         reference fits), Shrink the larger (the reference fills the screen).

#include "engine/behaviour.h"
#include "engine/class_description.h"
#include "engine/vector2.h"

namespace engine {

enum class ScaleMode { ConstantPixelSize = 0, ScaleWithScreenSize = 1 };
enum class ScreenMatchMode { MatchWidthOrHeight = 0, Expand = 1, Shrink = 2 };

class CanvasScaler : public Behaviour {
  public:
    ScaleMode uiScaleMode = ScaleMode::ConstantPixelSize;
    float scaleFactor = 1;
    Vector2 referenceResolution{800, 600};
    ScreenMatchMode screenMatchMode = ScreenMatchMode::MatchWidthOrHeight;
    float matchWidthOrHeight = 0;
    float referencePixelsPerUnit = 100;

    // The scale factor these settings give for a screen.
    float ScaleFor(Vector2 screen) const;
    // Applies it to the canvas now.
    void UpdateScale();

    void OnEnable() override { UpdateScale(); }
    void Update() override { UpdateScale(); }

    template <class D>
    static void Describe(D& d) {
        d.Name("CanvasScaler").Base(kClass<Behaviour>);
        d.Field("uiScaleMode", &CanvasScaler::uiScaleMode);
        d.Field("scaleFactor", &CanvasScaler::scaleFactor);
        d.Field("referenceResolution", &CanvasScaler::referenceResolution);
        d.Field("screenMatchMode", &CanvasScaler::screenMatchMode);
        d.Field("matchWidthOrHeight", &CanvasScaler::matchWidthOrHeight);
        d.Field("referencePixelsPerUnit", &CanvasScaler::referencePixelsPerUnit);
    }
};

}  // namespace engine
