/*
 * Sets the canvas scaler's match mode and the camera child's scale from the device size and the
 * standard size. calculate does the work, first from Start. After that isError acts as a request
 * flag: regaining focus or a missing scaler sets it, and the next Update runs calculate again.
 */
#include "ui/procedural/ui_stretch.h"

#include <sstream>
#include <string>
#include <utility>

#include "engine/app.h"
#include "engine/log.h"
#include "engine/scene_object.h"
#include "engine/transform.h"
#include "engine/ui/canvas_scaler.h"

namespace shell {

namespace {
// 800, 0.5: without std::to_string's six fixed decimals.
std::string Number(float v) {
    std::ostringstream out;
    out << v;
    return out.str();
}
}  // namespace

void UIStretch::Update() {
    if (!isError) return;
    // Cleared before the call, because calculate may set it again to ask for another try.
    isError = false;
    calculate();
}

void UIStretch::OnApplicationFocus(bool focused) {
    if (focused) isError = true;
}

void UIStretch::calculate() {
    // The screen is read only while both sizes are 0; sizes already there are kept.
    if (device_width == 0 && device_height == 0) {
        if (engine::App* app = engine::App::Current()) {
            device_width = static_cast<float>(app->Screen().Width());
            device_height = static_cast<float>(app->Screen().Height());
        }
    }
    // The longer side counts as the width, so 720 x 1280 is handled as 1280 x 720.
    if (device_height > device_width) std::swap(device_width, device_height);
    // A size of 0 (no screen, or a field set so) or a standard of 0 would divide by zero.
    if (device_width <= 0 || device_height <= 0 || standard_width <= 0 || standard_height <= 0) {
        // isError stays false here, so the message is not repeated every frame.
        engine::Log::Error("UIStretch '" + Owner().Name() + "': cannot fit a " +
                           Number(device_width) + " x " + Number(device_height) + " screen to a " +
                           Number(standard_width) + " x " + Number(standard_height) + " layout");
        return;
    }
    if (device_width / standard_width > standard_height / device_height) adjustor = 1;
    auto* scaler = GetComponent<engine::CanvasScaler>();
    if (!scaler) {
        isError = true;
        return;
    }
    engine::Transform* camera = GetTransform().Find("GuiCamera");
    if (adjustor == 1) {
        scaler->matchWidthOrHeight = 1;
        // A 1560 x 720 device with the default standard gives an x scale of 1.21875.
        if (camera)
            camera->SetLocalScale(
                {standard_height / device_height * device_width / standard_width, 1, 1});
    } else {
        scaler->matchWidthOrHeight = 0;
        // A 1024 x 768 device gives 1.25 * 768 / 720, a y scale of about 1.333.
        if (camera)
            camera->SetLocalScale(
                {1, standard_width / device_width * device_height / standard_height, 1});
    }
}

}  // namespace shell
