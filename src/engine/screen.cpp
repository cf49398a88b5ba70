/*
 * Changes the display size and density, ignoring non-positive input, so the previous values stand.
 */
#include "engine/screen.h"

namespace engine {

void Screen::SetResolution(int width, int height) {
    if (width <= 0 || height <= 0) return;
    width_ = width;
    height_ = height;
}

void Screen::SetDpi(float dpi) {
    if (dpi > 0.0f) dpi_ = dpi;
}

}  // namespace engine
