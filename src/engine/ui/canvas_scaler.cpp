/*
 * Derives a root canvas's scale factor from the screen size and passes it on together with the
 * reference pixel density. UpdateScale must run again after a change of screen size or settings
 * for the canvas to follow.
 */
#include "engine/ui/canvas_scaler.h"

#include <algorithm>
#include <cmath>

#include "engine/ui/canvas.h"
#include "engine/ui/ui_math.h"

namespace engine {

float CanvasScaler::ScaleFor(Vector2 screen) const {
    if (uiScaleMode == ScaleMode::ConstantPixelSize) return scaleFactor;
    // Keeps zero and negative sizes out of the divisions and logarithms below.
    if (referenceResolution.x <= 0 || referenceResolution.y <= 0 || screen.x <= 0 || screen.y <= 0)
        return 1;
    float wr = screen.x / referenceResolution.x;
    float hr = screen.y / referenceResolution.y;
    switch (screenMatchMode) {
        case ScreenMatchMode::Expand:
            // For an 800 by 600 reference on a 1600 by 600 screen the ratios are 2 and 1: Expand
            // takes 1 and Shrink takes 2.
            return std::min(wr, hr);
        case ScreenMatchMode::Shrink:
            return std::max(wr, hr);
        case ScreenMatchMode::MatchWidthOrHeight:
        default: {
            // Blending the logarithms keeps a half-way match symmetric: twice as wide and half
            // as high gives 1, not 1.25.
            float m = std::clamp(matchWidthOrHeight, 0.0f, 1.0f);
            // A match of 0 follows the width alone and 1 the height alone.
            float lw = std::log2(wr), lh = std::log2(hr);
            return std::exp2(lw + (lh - lw) * m);
        }
    }
}

void CanvasScaler::UpdateScale() {
    Canvas* canvas = GetComponent<Canvas>();
    if (!canvas || !canvas->isRootCanvas()) return;
    canvas->SetScaleFactor(ScaleFor(CurrentScreenSize()));
    canvas->referencePixelsPerUnit = referencePixelsPerUnit;
}

}  // namespace engine
