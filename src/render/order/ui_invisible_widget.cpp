/*
 * Prepares the widget's own texture and its fixed geometry once, after the base class has run its
 * Awake.
 */
#include "render/order/ui_invisible_widget.h"

namespace shell {

void UIInvisibleWidget::Awake() {
    toolkit::UIWidget::Awake();
    mTex = std::make_unique<engine::Texture2D>("UIInvisibleWidget", 0, 0);
    ClearChanged();
    fillGeometry = false;
    geometry.Clear();
    // All four points have y = 0, so the quad has no area.
    geometry.verts = {{1, 0, 0}, {2, 0, 0}, {3, 0, 0}, {4, 0, 0}};
    geometry.uvs = {{0, 0}, {0, 1}, {1, 1}, {1, 0}};
    geometry.cols.assign(4, engine::Color::White());
}

}  // namespace shell
