/*
 * Turns a sprite and a target rectangle into textured quads appended to a QuadBuffer. SpriteUV
 * supplies the texture ranges, and the drawing functions cut position and texture coordinates at
 * matching places so that the image stays aligned. Sliced and Tiled share a 3 × 3 grid made from
 * the borders, while Filled ignores the borders and cuts the outer box. Nothing here clears the
 * buffer, so several calls can build up one mesh.
 */
#include "engine/ui/sprite_geometry.h"

#include <algorithm>
#include <cmath>

#include "engine/sprite.h"
#include "engine/texture2d.h"

namespace engine {

// The three arrays grow in step, so one index addresses the same vertex in each of them.
void QuadBuffer::Add(const Vector2 (&p)[4], const Vector2 (&uv)[4], const Color& c) {
    for (int i = 0; i < 4; ++i) {
        verts.push_back({p[i].x, p[i].y, 0});
        uvs.push_back(uv[i]);
        colors.push_back(c);
    }
}

void QuadBuffer::AddBox(const Box& b, const Box& t, const Color& c) {
    // Both corner lists must keep the same order, or the texture would be turned or mirrored on
    // the quad.
    const Vector2 p[4] = {{b.x0, b.y0}, {b.x0, b.y1}, {b.x1, b.y1}, {b.x1, b.y0}};
    const Vector2 uv[4] = {{t.x0, t.y0}, {t.x0, t.y1}, {t.x1, t.y1}, {t.x1, t.y0}};
    Add(p, uv, c);
}

void SpriteGeometry::SpriteUV(const Sprite& sprite, Box& outer, Box& inner) {
    const Texture2D* tex = sprite.GetTexture();
    // Without a usable size the divisions below have no meaning, so the full 0..1 range is used.
    if (!tex || tex->Width() <= 0 || tex->Height() <= 0) {
        outer = inner = Box{0, 0, 1, 1};
        return;
    }
    float w = static_cast<float>(tex->Width()), h = static_cast<float>(tex->Height());
    const Rect& r = sprite.GetRect();
    const SpriteBorder& b = sprite.Border();
    // Sprite rectangles count y from the top of the texture; texture coordinates from the bottom.
    outer = {r.x / w, 1 - (r.y + r.height) / h, (r.x + r.width) / w, 1 - r.y / h};
    // For a sprite at y = 0 of height 25 in a texture 100 high, outer runs from 0.75 to 1; a
    // bottom border of 5 raises the inner low edge to 0.8.
    inner = {(r.x + b.left) / w, 1 - (r.y + r.height - b.bottom) / h, (r.x + r.width - b.right) / w,
             1 - (r.y + b.top) / h};
}

void SpriteGeometry::Simple(const SpriteGeometryInput& in, QuadBuffer& out) {
    out.AddBox(in.rect, in.outer, in.color);
}

namespace {

// Borders that do not fit side by side shrink in proportion.
void FitBorders(float size, float& a, float& b) {
    float sum = a + b;
    // Borders of 20 and 40 in a size of 30 are scaled by 0.5 to 10 and 20, leaving no middle. A
    // negative size counts as zero.
    if (sum > size && sum > 0) {
        float s = std::max(0.0f, size) / sum;
        a *= s;
        b *= s;
    }
}

float Lerp(float a, float b, float t) {
    return a + (b - a) * t;
}

}  // namespace

void SpriteGeometry::Sliced(const SpriteGeometryInput& in, bool fillCenter, QuadBuffer& out) {
    float l = in.left, b = in.bottom, r = in.right, t = in.top;
    // With no borders the whole sprite is the middle, so one quad is enough, or none when the
    // middle is left out.
    if (l == 0 && b == 0 && r == 0 && t == 0) {
        if (fillCenter) Simple(in, out);
        return;
    }
    FitBorders(in.rect.Width(), l, r);
    FitBorders(in.rect.Height(), b, t);
    const float xs[4] = {in.rect.x0, in.rect.x0 + l, in.rect.x1 - r, in.rect.x1};
    const float ys[4] = {in.rect.y0, in.rect.y0 + b, in.rect.y1 - t, in.rect.y1};
    // The texture cuts stay put when FitBorders shrinks the drawn borders, so a border image is
    // squeezed and not cropped.
    const float us[4] = {in.outer.x0, in.inner.x0, in.inner.x1, in.outer.x1};
    const float vs[4] = {in.outer.y0, in.inner.y0, in.inner.y1, in.outer.y1};
    for (int x = 0; x < 3; ++x) {
        for (int y = 0; y < 3; ++y) {
            if (!fillCenter && x == 1 && y == 1) continue;
            // Missing borders, or borders that use up the whole size, leave columns or rows with
            // nothing to draw.
            if (xs[x + 1] - xs[x] <= 0 || ys[y + 1] - ys[y] <= 0) continue;
            out.AddBox({xs[x], ys[y], xs[x + 1], ys[y + 1]}, {us[x], vs[y], us[x + 1], vs[y + 1]},
                       in.color);
        }
    }
}

namespace {

// Repeats the texture range `uv` over `area` in tiles of `tile`, cutting the last ones.
void TileRegion(const Box& area, const Box& uv, float tw, float th, bool tileX, bool tileY,
                const Color& c, QuadBuffer& out) {
    if (area.Width() <= 0 || area.Height() <= 0) return;
    // A direction that does not repeat gets one tile as long as the area, which stretches the
    // texture over it. A tile size of zero or less is treated the same way and so cannot stall the
    // loops.
    if (!tileX || tw <= 0) tw = area.Width();
    if (!tileY || th <= 0) th = area.Height();
    double count = std::ceil(area.Width() / tw) * std::ceil(area.Height() / th);
    if (count > SpriteGeometry::kMaxTiles) {
        float grow = static_cast<float>(std::sqrt(count / SpriteGeometry::kMaxTiles));
        tw *= grow;
        th *= grow;
    }
    for (float y = area.y0; y < area.y1; y += th) {
        float y2 = std::min(y + th, area.y1);
        float fy = (y2 - y) / th;
        for (float x = area.x0; x < area.x1; x += tw) {
            float x2 = std::min(x + tw, area.x1);
            // The share of the tile that fits: an area 25 wide with tiles of 10 ends in a tile 5
            // wide, where fx is 0.5 and only half the texture range is used.
            float fx = (x2 - x) / tw;
            out.AddBox({x, y, x2, y2},
                       {uv.x0, uv.y0, Lerp(uv.x0, uv.x1, fx), Lerp(uv.y0, uv.y1, fy)}, c);
        }
    }
}

}  // namespace

void SpriteGeometry::Tiled(const SpriteGeometryInput& in, Vector2 tile, bool fillCenter,
                           QuadBuffer& out) {
    float l = in.left, b = in.bottom, r = in.right, t = in.top;
    FitBorders(in.rect.Width(), l, r);
    FitBorders(in.rect.Height(), b, t);
    const float xs[4] = {in.rect.x0, in.rect.x0 + l, in.rect.x1 - r, in.rect.x1};
    const float ys[4] = {in.rect.y0, in.rect.y0 + b, in.rect.y1 - t, in.rect.y1};
    const float us[4] = {in.outer.x0, in.inner.x0, in.inner.x1, in.outer.x1};
    const float vs[4] = {in.outer.y0, in.inner.y0, in.inner.y1, in.outer.y1};
    // The middle column and row repeat along their length; corners are drawn once.
    for (int y = 0; y < 3; ++y) {
        for (int x = 0; x < 3; ++x) {
            if (!fillCenter && x == 1 && y == 1) continue;
            // Only column 1 repeats in x and only row 1 in y, so an edge piece repeats along its
            // length and keeps the border's thickness across it. Empty cells are dropped by
            // TileRegion.
            TileRegion({xs[x], ys[y], xs[x + 1], ys[y + 1]}, {us[x], vs[y], us[x + 1], vs[y + 1]},
                       tile.x, tile.y, x == 1, y == 1, in.color, out);
        }
    }
}

namespace {

// Position and texture coordinate travel together, so each cut of the shape cuts the image at the
// same spot.
struct Point {
    Vector2 p;
    Vector2 uv;
};

Point Mix(const Point& a, const Point& b, float t) {
    return {{Lerp(a.p.x, b.p.x, t), Lerp(a.p.y, b.p.y, t)},
            {Lerp(a.uv.x, b.uv.x, t), Lerp(a.uv.y, b.uv.y, t)}};
}

// One quarter of a sweep around P, starting along P→A and turning towards P→C, over the
// parallelogram P, A, B, C; `f` of the quarter (0..1) is filled.
void Quadrant(const Point& P, const Point& A, const Point& B, const Point& C, float f,
              const Color& color, QuadBuffer& out) {
    if (f <= 0) return;
    // s runs from P towards A and t from P towards C, so (1, 0) is A, (0, 1) is C and (1, 1) is B.
    auto at = [&](float s, float t) {
        Point x;
        x.p = P.p + (A.p - P.p) * s + (C.p - P.p) * t;
        x.uv = P.uv + (A.uv - P.uv) * s + (C.uv - P.uv) * t;
        return x;
    };
    Point q[4];
    if (f >= 1) {
        q[0] = P, q[1] = A, q[2] = B, q[3] = C;
    } else {
        // The cut is a ray from P at f × 90° in the quarter's own (unit square) coordinates.
        double angle = f * 1.5707963267948966;
        // Up to 45° the ray leaves through side A–B. At f = 0.25 the angle is 22.5° and the cut
        // lies about 0.41 of the way from A to B.
        if (angle <= 0.7853981633974483) {
            Point cut = at(1, static_cast<float>(std::tan(angle)));
            q[0] = P, q[1] = A, q[2] = cut, q[3] = cut;
        } else {
            // Past 45° the ray leaves through side B–C, so B belongs to the shape and the cut
            // slides from B towards C.
            Point cut = at(static_cast<float>(std::tan(1.5707963267948966 - angle)), 1);
            q[0] = P, q[1] = A, q[2] = B, q[3] = cut;
        }
    }
    const Vector2 p[4] = {q[0].p, q[1].p, q[2].p, q[3].p};
    const Vector2 uv[4] = {q[0].uv, q[1].uv, q[2].uv, q[3].uv};
    out.Add(p, uv, color);
}

}  // namespace

void SpriteGeometry::Filled(const SpriteGeometryInput& in, FillMethod method, int origin,
                            float amount, bool clockwise, QuadBuffer& out) {
    // NaN is tested separately because clamp would let it through.
    amount = std::isnan(amount) ? 0.0f : std::clamp(amount, 0.0f, 1.0f);
    if (amount <= 0) return;
    Box p = in.rect, t = in.outer;
    if (method == FillMethod::Horizontal) {
        if (origin == 1) {
            // Only the far end moves, and the texture end moves by the same share, so the image is
            // uncovered and not squeezed.
            p.x0 = Lerp(p.x1, p.x0, amount);
            t.x0 = Lerp(t.x1, t.x0, amount);
        } else {
            p.x1 = Lerp(p.x0, p.x1, amount);
            t.x1 = Lerp(t.x0, t.x1, amount);
        }
        out.AddBox(p, t, in.color);
        return;
    }
    if (method == FillMethod::Vertical) {
        if (origin == 1) {
            p.y0 = Lerp(p.y1, p.y0, amount);
            t.y0 = Lerp(t.y1, t.y0, amount);
        } else {
            p.y1 = Lerp(p.y0, p.y1, amount);
            t.y1 = Lerp(t.y0, t.y1, amount);
        }
        out.AddBox(p, t, in.color);
        return;
    }
    // The rectangle's border, clockwise from the bottom-left corner, with the middles of the
    // edges between the corners.
    const Point bl{{p.x0, p.y0}, {t.x0, t.y0}}, tl{{p.x0, p.y1}, {t.x0, t.y1}};
    const Point tr{{p.x1, p.y1}, {t.x1, t.y1}}, br{{p.x1, p.y0}, {t.x1, t.y0}};
    const Point ring[8] = {bl, Mix(bl, tl, 0.5f), tl, Mix(tl, tr, 0.5f),
                           tr, Mix(tr, br, 0.5f), br, Mix(br, bl, 0.5f)};
    // Wraps any index, negative ones included, so the sweeps below can count past the end of the
    // ring.
    auto R = [&](int i) { return ring[((i % 8) + 8) % 8]; };
    // Brings any origin into 0..3, which keeps the kEdge lookups in range; -1 becomes 3.
    origin = ((origin % 4) + 4) % 4;
    Point pivot;
    std::vector<Point> sweep;
    if (method == FillMethod::Radial90) {
        // Corners sit at the even places of the ring. Origin 0 pivots on the bottom-left and
        // sweeps top-left, top-right, bottom-right.
        int c = 2 * origin;
        pivot = R(c);
        sweep = {R(c + 2), R(c + 4), R(c + 6)};
    } else if (method == FillMethod::Radial180) {
        static constexpr int kEdge[4] = {7, 1, 3, 5};  // bottom, left, top, right
        int m = kEdge[origin];
        pivot = R(m);
        // Two quarters that share the middle of the opposite edge. For the bottom edge these are
        // bottom-left, top-left, top middle, top-right and bottom-right.
        sweep = {R(m + 1), R(m + 3), R(m + 4), R(m + 5), R(m + 7)};
    } else {
        static constexpr int kEdge[4] = {7, 5, 3, 1};  // bottom, right, top, left
        int m = kEdge[origin];
        pivot = Mix(bl, tr, 0.5f);
        // Nine points, because the starting one is repeated at the end to close the fourth
        // quarter.
        for (int i = 0; i <= 8; ++i) sweep.push_back(R(m + i));
    }
    // The same points read backwards give the opposite direction, and the pivot stays where it is.
    if (!clockwise) std::reverse(sweep.begin(), sweep.end());
    // Neighbouring quarters share an end point, so 3, 5 and 9 points make 1, 2 and 4 quarters.
    int quarters = static_cast<int>(sweep.size() - 1) / 2;
    for (int k = 0; k < quarters; ++k) {
        // Quarters fill one after another: amount 0.625 over four is 2.5, giving 1, 1, 0.5 and 0.
        float f =
            std::clamp(amount * static_cast<float>(quarters) - static_cast<float>(k), 0.0f, 1.0f);
        Quadrant(pivot, sweep[2 * k], sweep[2 * k + 1], sweep[2 * k + 2], f, in.color, out);
    }
}

}  // namespace engine
