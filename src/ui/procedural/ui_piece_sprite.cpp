/*
 * Appends eight vertices, with matching texture coordinates and one flat colour, to the buffers
 * the base class passes on.
 */
#include "ui/procedural/ui_piece_sprite.h"

namespace shell {

void UIPieceSprite::OnFillSprite(std::vector<engine::Vector3>& verts,
                                 std::vector<engine::Vector2>& uvs,
                                 std::vector<engine::Color>& cols, const engine::Vector4& uv,
                                 const engine::Color& color) {
    const engine::Vector4 d = drawingDimensions();
    const float x0 = d.x, y0 = d.y, x1 = d.z, y1 = d.w;
    const float w = x1 - x0, h = y1 - y0;
    const float s0 = uv.x, t0 = uv.y, s1 = uv.z, t1 = uv.w;
    const float ds = s1 - s0, dt = t1 - t0;
    // For a 100 x 100 box at the origin the quads are (0,0), (0,70), (30,100), (100,100) and
    // (100,100), (100,30), (70,0), (0,0).
    const engine::Vector3 pos[8] = {
        {x0, y0, 0}, {x0, y0 + kCut * h, 0}, {x1 - kCut * w, y1, 0}, {x1, y1, 0},
        {x1, y1, 0}, {x1, y1 - kCut * h, 0}, {x0 + kCut * w, y0, 0}, {x0, y0, 0}};
    // Same order and fractions as pos; a flipped sprite has a negative ds or dt, which mirrors the
    // cut points too.
    const engine::Vector2 tex[8] = {{s0, t0}, {s0, t0 + kCut * dt}, {s1 - kCut * ds, t1}, {s1, t1},
                                    {s1, t1}, {s1, t1 - kCut * dt}, {s0 + kCut * ds, t0}, {s0, t0}};
    for (int i = 0; i < 8; ++i) {
        verts.push_back(pos[i]);
        uvs.push_back(tex[i]);
        cols.push_back(color);
    }
}

}  // namespace shell
