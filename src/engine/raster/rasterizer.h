#pragma once
// The software rasterizer: draws a frame's draw calls (draw_list.h) into an RGBA texture of
// the screen's size, in order, each blended "source over" what is below.
//
// Rules a test can rely on:
//   - A pixel is covered when its centre lies inside a triangle; on an edge shared by two
//     triangles it belongs to exactly one (left and bottom edges are inside, right and top
//     edges outside), so quads made of two triangles never draw a pixel twice.
//   - Attributes (texture coordinates, vertex colours) are interpolated linearly in screen
//     space at the pixel centre.
//   - Point sampling takes the texel under the coordinate; bilinear mixes the four nearest
//     texel centres. Coordinates outside 0..1 follow the texture's wrap mode (repeat, clamp,
//     mirror). A call without a texture samples plain white.
//   - Colour = sample × vertex colour × call colour; a clip region keeps only pixels whose
//     centre lies inside its rectangle and fades alpha to 0 over its softness towards the
//     edges.
// The target's rows run from the top (as Texture2D keeps them); screen y runs up.

#include <cstdint>

#include "engine/color.h"
#include "engine/draw_list.h"

namespace engine {

class Texture2D;

class Rasterizer {
  public:
    struct Stats {
        std::int64_t calls = 0;
        std::int64_t triangles = 0;
        std::int64_t pixels = 0;  // pixels blended
    };

    // Fills the whole target with one colour.
    static void Clear(Texture2D& target, Color color);
    static Stats Draw(const DrawList& list, Texture2D& target);
    static Stats Draw(const DrawCall& call, Texture2D& target);
};

}  // namespace engine
