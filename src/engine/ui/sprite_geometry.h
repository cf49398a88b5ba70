#pragma once
// The quads of a sprite drawn into a rectangle, shared by canvas images and toolkit sprites:
// simple (one quad), sliced (nine, the borders keeping their size), tiled (the inside repeated
// at the sprite's own size, the borders kept) and filled (part of the sprite, cut along an
// axis or swept around a point). Each quad is four vertices in the order bottom-left,
// top-left, top-right, bottom-right (triangles 0-1-2 and 2-3-0); a triangle of a radial fill is
// a quad whose last two vertices coincide.

#include <vector>

#include "engine/color.h"
#include "engine/vector2.h"
#include "engine/vector3.h"

namespace engine {

class Sprite;

// x0, y0 (bottom-left) to x1, y1 (top-right).
struct Box {
    float x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    float Width() const { return x1 - x0; }
    float Height() const { return y1 - y0; }
    bool operator==(const Box&) const = default;
};

struct SpriteGeometryInput {
    Box rect;   // where to draw, local units
    Box outer;  // the sprite's texture coordinates (swapped ends flip it)
    Box inner;  // the same less the borders
    // Border sizes in local units: left, bottom, right, top.
    float left = 0, bottom = 0, right = 0, top = 0;
    Color color{1, 1, 1, 1};
};

struct QuadBuffer {
    std::vector<Vector3> verts;
    std::vector<Vector2> uvs;
    std::vector<Color> colors;
    void Clear() {
        verts.clear();
        uvs.clear();
        colors.clear();
    }
    // Bottom-left, top-left, top-right, bottom-right.
    void Add(const Vector2 (&p)[4], const Vector2 (&uv)[4], const Color& c);
    void AddBox(const Box& position, const Box& uv, const Color& c);
};

enum class FillMethod { Horizontal = 0, Vertical = 1, Radial90 = 2, Radial180 = 3, Radial360 = 4 };

class SpriteGeometry {
  public:
    // A sprite's outer and inner texture coordinates in its texture (0,0 bottom-left); the
    // whole texture when it has none.
    static void SpriteUV(const Sprite& sprite, Box& outer, Box& inner);

    static void Simple(const SpriteGeometryInput& in, QuadBuffer& out);
    // Borders wider than the rectangle shrink in proportion; without fillCenter the middle is
    // left out. Quads of no width or height are left out.
    static void Sliced(const SpriteGeometryInput& in, bool fillCenter, QuadBuffer& out);
    // The inside is repeated at `tile` size from the bottom-left, the last tile of a row or
    // column cut (its texture coordinates too); at most kMaxTiles tiles per region, larger
    // tiles beyond that.
    static void Tiled(const SpriteGeometryInput& in, Vector2 tile, bool fillCenter,
                      QuadBuffer& out);
    // Horizontal: origin 0 fills from the left, 1 from the right. Vertical: 0 from the bottom,
    // 1 from the top. Radial90 sweeps around a corner (0 bottom-left, 1 top-left, 2 top-right,
    // 3 bottom-right), Radial180 around the middle of an edge (0 bottom, 1 left, 2 top,
    // 3 right), Radial360 around the centre starting at an edge (0 bottom, 1 right, 2 top,
    // 3 left); `clockwise` is the sweep's direction. Amount is clamped to 0..1.
    static void Filled(const SpriteGeometryInput& in, FillMethod method, int origin, float amount,
                       bool clockwise, QuadBuffer& out);

    static constexpr int kMaxTiles = 10000;
};

}  // namespace engine
