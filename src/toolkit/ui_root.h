#pragma once
// The top of a toolkit UI: scales itself so the UI's units fit the screen. activeHeight is
// how many UI units the screen's height shows; the root's scale is 2 / activeHeight, so with
// a view of orthographic size 1 (UIView) the UI spans the screen.
//
// Scaling: Flexible shows the screen's own pixel height (kept within minimumHeight …
// maximumHeight); Constrained fits the design size manualWidth × manualHeight: fitting by
// height shows manualHeight units, by width manualWidth units across (so more or fewer rows
// on a taller screen). With both fitWidth and fitHeight a screen wider in ratio than the
// design fits by height, otherwise by width (FitsByHeight: the loading screen's rule).
// ConstrainedOnMobiles is Constrained on phones and Flexible elsewhere.

#include "engine/behaviour.h"
#include "engine/class_description.h"
#include "engine/vector2.h"

namespace engine {
class SceneObject;
}

namespace toolkit {

class UIRoot : public engine::Behaviour {
  public:
    enum class Scaling { Flexible = 0, Constrained = 1, ConstrainedOnMobiles = 2 };

    Scaling scalingStyle = Scaling::Constrained;
    int manualWidth = 1280;
    int manualHeight = 720;
    int minimumHeight = 320;
    int maximumHeight = 1536;
    bool fitWidth = false;
    bool fitHeight = true;

    // Whether a screen is fitted by height against a design size: its ratio is wider.
    static bool FitsByHeight(int screenWidth, int screenHeight, int designWidth, int designHeight);
    // The rule in force for the current screen.
    Scaling activeScaling() const;
    int activeHeight() const;
    // UI units per screen pixel.
    float pixelSizeAdjustment() const;
    // The adjustment of the root above `go` (1 without one).
    static float GetPixelSizeAdjustment(const engine::SceneObject& go);
    // Applies the scale now (it is applied every frame as well).
    void UpdateScale();

    // From the moment it is made, so what is laid out under it before the first frame measures
    // at the screen's scale.
    void Awake() override { UpdateScale(); }
    void OnEnable() override { UpdateScale(); }
    void Start() override { UpdateScale(); }
    void Update() override { UpdateScale(); }

    template <class D>
    static void Describe(D& d) {
        d.Name("UIRoot").Base(engine::kClass<engine::Behaviour>);
        d.Field("scalingStyle", &UIRoot::scalingStyle);
        d.Field("manualWidth", &UIRoot::manualWidth);
        d.Field("manualHeight", &UIRoot::manualHeight);
        d.Field("minimumHeight", &UIRoot::minimumHeight);
        d.Field("maximumHeight", &UIRoot::maximumHeight);
        d.Field("fitWidth", &UIRoot::fitWidth);
        d.Field("fitHeight", &UIRoot::fitHeight);
        d.Property("activeHeight", &UIRoot::activeHeight);
        d.Property("pixelSizeAdjustment", &UIRoot::pixelSizeAdjustment);
    }
};

}  // namespace toolkit
