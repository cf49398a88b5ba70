#pragma once
// Adapts a screen laid out for standard_width × standard_height to the device: on a screen
// wider than the standard the canvas scaler on its object matches height and the child
// "GuiCamera" is stretched horizontally, otherwise it matches width and the child is stretched
// vertically. It works on the first frame and again on the frame after the application
// regains focus; without a canvas scaler it retries every frame.

#include "engine/behaviour.h"
#include "engine/class_description.h"

namespace shell {

class UIStretch : public engine::Behaviour {
  public:
    bool isError = false;
    float standard_width = 1280;
    float standard_height = 720;
    float device_width = 0;
    float device_height = 0;
    float adjustor = 0;

    void calculate();

    void Start() override { calculate(); }
    void Update() override;
    void OnApplicationFocus(bool focused) override;

    template <class D>
    static void Describe(D& d) {
        d.Name("UIStretch").Base(engine::kClass<engine::Behaviour>);
        d.Field("isError", &UIStretch::isError, engine::kScriptOnly);
        d.Field("standard_width", &UIStretch::standard_width);
        d.Field("standard_height", &UIStretch::standard_height);
        d.Field("device_width", &UIStretch::device_width);
        d.Field("device_height", &UIStretch::device_height);
        d.Field("adjustor", &UIStretch::adjustor, engine::kScriptOnly);
    }
};

}  // namespace shell
