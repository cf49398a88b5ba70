/*
 * Prepares what a derived sprite needs to build its geometry, and ends early, adding no vertices,
 * when the texture or the source rectangles are missing.
 */
#include "ui/procedural/ui_sprite_inherited.h"

#include <cmath>
#include <utility>

#include "engine/texture2d.h"
#include "engine/ui/sprite_geometry.h"

namespace shell {

namespace {
// As an 8-bit channel holds it.
float Byte(float v) {
    // Clamps, then rounds to the nearest of 256 steps: 0.5 becomes 127.5, rounds to 128 and
    // returns about 0.502.
    v = v < 0 ? 0 : (v > 1 ? 1 : v);
    return std::round(v * 255.0f) / 255.0f;
}
}  // namespace

void UISpriteInherited::OnFill(std::vector<engine::Vector3>& verts,
                               std::vector<engine::Vector2>& uvs,
                               std::vector<engine::Color>& cols) {
    if (!mainTexture()) return;
    engine::Box outer, inner;
    engine::Vector2 pixels;
    if (!Source(outer, inner, pixels)) return;
    // Stored before the flip, so both rectangles keep the unflipped layout; an early return above
    // leaves the previous values.
    mOuterUV = {outer.x0, outer.y0, outer.Width(), outer.Height()};
    mInnerUV = {inner.x0, inner.y0, inner.Width(), inner.Height()};
    float s0 = outer.x0, t0 = outer.y0, s1 = outer.x1, t1 = outer.y1;
    if (flip() == Flip::Horizontally || flip() == Flip::Both) std::swap(s0, s1);
    if (flip() == Flip::Vertically || flip() == Flip::Both) std::swap(t0, t1);
    engine::Color c = drawingColor();
    c = {Byte(c.r), Byte(c.g), Byte(c.b), Byte(c.a)};
    OnFillSprite(verts, uvs, cols, {s0, t0, s1, t1}, c);
}

}  // namespace shell
