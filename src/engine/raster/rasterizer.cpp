#include "engine/raster/rasterizer.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "engine/raster/texel_sampler.h"
#include "engine/texture2d.h"

namespace engine {

namespace {

using raster::FirstCenter;
using raster::FloorInt;
using raster::kUnit;
using raster::Sampler;
using raster::ToByte;

struct Attr {
    float u, v, r, g, b, a;
};

struct FastTexture;

struct Setup {
    std::uint8_t* target = nullptr;
    int width = 0;
    int height = 0;
    // Pixel bounds every triangle of the call stays in (screen, clip).
    int col0 = 0, col1 = 0, row0 = 0, row1 = 0;
    const Sampler* sampler = nullptr;
    Color callColor;
    bool softClip = false;
    Rect clip;
    Vector2 softness;
    Rasterizer::Stats* stats = nullptr;
    // Set when the call's texture suits the fast path.
    const FastTexture* fast = nullptr;
};

inline void Blend(std::uint8_t* d, float r, float g, float b, float a) {
    if (a >= 0.999f) {
        d[0] = ToByte(r);
        d[1] = ToByte(g);
        d[2] = ToByte(b);
        d[3] = 255;
        return;
    }
    const float inv = 1.0f - a;
    if (d[3] == 255) {
        d[0] = ToByte(r * a + kUnit.v[d[0]] * inv);
        d[1] = ToByte(g * a + kUnit.v[d[1]] * inv);
        d[2] = ToByte(b * a + kUnit.v[d[2]] * inv);
        return;
    }
    const float da = kUnit.v[d[3]];
    const float oa = a + da * inv;
    if (oa <= 0) return;
    const float k = da * inv;
    d[0] = ToByte((r * a + kUnit.v[d[0]] * k) / oa);
    d[1] = ToByte((g * a + kUnit.v[d[1]] * k) / oa);
    d[2] = ToByte((b * a + kUnit.v[d[2]] * k) / oa);
    d[3] = ToByte(oa);
}

inline float SoftFactor(const Setup& s, float xc, float yc) {
    float f = 1;
    if (s.softness.x > 0) {
        const float dx = std::min(xc - s.clip.XMin(), s.clip.XMax() - xc);
        f *= std::clamp(dx / s.softness.x, 0.0f, 1.0f);
    }
    if (s.softness.y > 0) {
        const float dy = std::min(yc - s.clip.YMin(), s.clip.YMax() - yc);
        f *= std::clamp(dy / s.softness.y, 0.0f, 1.0f);
    }
    return f;
}

template <bool kTextured, bool kVarying, bool kSoft>
void Span(const Setup& s, int row, int c0, int c1, Attr a, const Attr& d) {
    std::uint8_t* px = s.target + (static_cast<std::size_t>(s.height - 1 - row) * s.width + c0) * 4;
    const float yc = static_cast<float>(row) + 0.5f;
    const Color k = s.callColor;
    for (int c = c0; c < c1; ++c, px += 4) {
        float t[4] = {1, 1, 1, 1};
        if constexpr (kTextured) s.sampler->Sample(a.u, a.v, t);
        float alpha = t[3] * a.a * k.a;
        if constexpr (kSoft) alpha *= SoftFactor(s, static_cast<float>(c) + 0.5f, yc);
        if (alpha > 0.0f) Blend(px, t[0] * a.r * k.r, t[1] * a.g * k.g, t[2] * a.b * k.b, alpha);
        if constexpr (kTextured) {
            a.u += d.u;
            a.v += d.v;
        }
        if constexpr (kVarying) {
            a.r += d.r;
            a.g += d.g;
            a.b += d.b;
            a.a += d.a;
        }
    }
}

using SpanFn = void (*)(const Setup&, int, int, int, Attr, const Attr&);

SpanFn PickSpan(bool textured, bool varying, bool soft) {
    static constexpr SpanFn kTable[8] = {
        &Span<false, false, false>, &Span<false, false, true>, &Span<false, true, false>,
        &Span<false, true, true>,   &Span<true, false, false>, &Span<true, false, true>,
        &Span<true, true, false>,   &Span<true, true, true>,
    };
    return kTable[(textured ? 4 : 0) | (varying ? 2 : 0) | (soft ? 1 : 0)];
}

// The fast path for what most of a frame is made of (sprites and glyphs: a texture under one
// colour, clamped or repeating with power-of-two sides, no soft clip): fixed-point texel
// coordinates and two colour channels per 32-bit operation. It rounds like the float path to
// within one step of 255.
struct FastTexture {
    const std::uint32_t* texels = nullptr;
    int width = 1, height = 1;
    bool repeat = false;  // else clamp
    bool bilinear = false;
};

inline int ClampIndex(std::int64_t i, int n) {
    return i < 0 ? 0 : (i >= n ? n - 1 : static_cast<int>(i));
}

// Lerp of two pixels' (red, blue) or (green, alpha) lanes by f/256, rounded.
inline std::uint32_t Lerp2(std::uint32_t a, std::uint32_t b, std::uint32_t f) {
    return (((a * (256 - f) + b * f + 0x00800080u) >> 8) & 0x00FF00FFu);
}

// A source pixel: 0..255 channels.
struct Rgba8 {
    std::uint32_t r, g, b, a;
};

// A texel times the call's constant colour (on the 0..256 scale).
template <bool kModulate>
inline Rgba8 Modulated(std::uint32_t texel, const std::uint32_t m[4]) {
    Rgba8 s{texel & 0xFF, (texel >> 8) & 0xFF, (texel >> 16) & 0xFF, texel >> 24};
    if constexpr (kModulate) {
        s.r = (s.r * m[0] + 128) >> 8;
        s.g = (s.g * m[1] + 128) >> 8;
        s.b = (s.b * m[2] + 128) >> 8;
        s.a = (s.a * m[3] + 128) >> 8;
    }
    return s;
}

// The source pixel over *dst.
inline void PutPixel(std::uint32_t* dst, Rgba8 s) {
    if (s.a == 0) return;
    if (s.a == 255) {
        *dst = s.r | (s.g << 8) | (s.b << 16) | 0xFF000000u;
        return;
    }
    const std::uint32_t d = *dst;
    if ((d >> 24) != 255) {
        Blend(reinterpret_cast<std::uint8_t*>(dst), kUnit.v[s.r], kUnit.v[s.g], kUnit.v[s.b],
              kUnit.v[s.a]);
        return;
    }
    // d × (255 − a) + s × a, divided by 255, two lanes at a time.
    const std::uint32_t inv = 255 - s.a;
    std::uint32_t rb = (d & 0x00FF00FFu) * inv + (s.r | (s.b << 16)) * s.a + 0x00800080u;
    std::uint32_t gg = ((d >> 8) & 0xFFu) * inv + s.g * s.a + 0x80u;
    rb = ((rb + ((rb >> 8) & 0x00FF00FFu)) >> 8) & 0x00FF00FFu;
    gg = ((gg + (gg >> 8)) >> 8) & 0xFFu;
    *dst = rb | (gg << 8) | 0xFF000000u;
}

// One source colour over `n` pixels: PutPixel with the colour's share worked out once.
inline void PutRun(std::uint32_t* dst, int n, Rgba8 s) {
    if (s.a == 0 || n <= 0) return;
    if (s.a == 255) {
        std::fill_n(dst, n, s.r | (s.g << 8) | (s.b << 16) | 0xFF000000u);
        return;
    }
    const std::uint32_t inv = 255 - s.a;
    const std::uint32_t srcRb = (s.r | (s.b << 16)) * s.a + 0x00800080u;
    const std::uint32_t srcG = s.g * s.a + 0x80u;
    int i = 0;
#if defined(__SSE2__)
    // Four pixels at a time, each channel in a 16-bit lane: d × (255 − a) + s × a + 128 stays
    // below 65536, and (t + (t >> 8)) >> 8 is the scalar loop's division by 255, bit for bit.
    {
        const auto lane = [](std::uint32_t c, std::uint32_t a) {
            return static_cast<short>(c * a + 128);
        };
        const short r = lane(s.r, s.a), g = lane(s.g, s.a), b = lane(s.b, s.a);
        const __m128i src = _mm_setr_epi16(r, g, b, 0, r, g, b, 0);
        const __m128i weight = _mm_set1_epi16(static_cast<short>(inv));
        const __m128i opaque = _mm_set1_epi32(static_cast<int>(0xFF000000u));
        const __m128i zero = _mm_setzero_si128();
        for (; i + 4 <= n; i += 4) {
            const __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(dst + i));
            // A pixel below that is not opaque takes the general blend (scalar, below).
            if (_mm_movemask_epi8(_mm_cmpeq_epi32(_mm_and_si128(d, opaque), opaque)) != 0xFFFF)
                break;
            __m128i lo = _mm_add_epi16(_mm_mullo_epi16(_mm_unpacklo_epi8(d, zero), weight), src);
            __m128i hi = _mm_add_epi16(_mm_mullo_epi16(_mm_unpackhi_epi8(d, zero), weight), src);
            lo = _mm_srli_epi16(_mm_add_epi16(lo, _mm_srli_epi16(lo, 8)), 8);
            hi = _mm_srli_epi16(_mm_add_epi16(hi, _mm_srli_epi16(hi, 8)), 8);
            _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + i),
                             _mm_or_si128(_mm_packus_epi16(lo, hi), opaque));
        }
    }
#endif
    for (; i < n; ++i) {
        const std::uint32_t d = dst[i];
        if ((d >> 24) != 255) {
            PutPixel(dst + i, s);
            continue;
        }
        std::uint32_t rb = (d & 0x00FF00FFu) * inv + srcRb;
        std::uint32_t gg = ((d >> 8) & 0xFFu) * inv + srcG;
        rb = ((rb + ((rb >> 8) & 0x00FF00FFu)) >> 8) & 0x00FF00FFu;
        gg = ((gg + (gg >> 8)) >> 8) & 0xFFu;
        dst[i] = rb | (gg << 8) | 0xFF000000u;
    }
}

// A span whose texture coordinates cross texture rows (a rotated or sheared mapping): pixel by
// pixel.
template <bool kBilinear, bool kRepeat, bool kModulate>
void FastSpanT(std::uint32_t* dst, int count, std::int64_t X, std::int64_t Y, std::int64_t dX,
               std::int64_t dY, const FastTexture& t, const std::uint32_t m[4]) {
    const int w = t.width, h = t.height;
    const auto rowOf = [&](std::int64_t iy) {
        if constexpr (kRepeat)
            return static_cast<int>(iy & (h - 1));
        else
            return ClampIndex(iy, h);
    };
    for (int i = 0; i < count; ++i, ++dst, X += dX, Y += dY) {
        std::uint32_t texel;
        if constexpr (kBilinear) {
            const std::int64_t ix = X >> 16;
            const std::uint32_t fx = static_cast<std::uint32_t>((X >> 8) & 0xFF);
            std::uint32_t fy;
            int x0, x1;
            if constexpr (kRepeat) {
                x0 = static_cast<int>(ix & (w - 1));
                x1 = static_cast<int>((ix + 1) & (w - 1));
            } else {
                x0 = ClampIndex(ix, w);
                x1 = ClampIndex(ix + 1, w);
            }
            const std::int64_t iy = Y >> 16;
            fy = static_cast<std::uint32_t>((Y >> 8) & 0xFF);
            const std::uint32_t* r0 = t.texels + static_cast<std::size_t>(rowOf(iy)) * w;
            const std::uint32_t* r1 = t.texels + static_cast<std::size_t>(rowOf(iy + 1)) * w;
            const std::uint32_t p00 = r0[x0], p10 = r0[x1], p01 = r1[x0], p11 = r1[x1];
            // Inside a flat area (most of a UI sprite) the mix is the texel itself.
            if (p00 == p10 && p00 == p01 && p00 == p11) {
                texel = p00;
            } else {
                const std::uint32_t rbTop = Lerp2(p00 & 0x00FF00FFu, p10 & 0x00FF00FFu, fx);
                const std::uint32_t agTop =
                    Lerp2((p00 >> 8) & 0x00FF00FFu, (p10 >> 8) & 0x00FF00FFu, fx);
                const std::uint32_t rbBot = Lerp2(p01 & 0x00FF00FFu, p11 & 0x00FF00FFu, fx);
                const std::uint32_t agBot =
                    Lerp2((p01 >> 8) & 0x00FF00FFu, (p11 >> 8) & 0x00FF00FFu, fx);
                texel = Lerp2(rbTop, rbBot, fy) | (Lerp2(agTop, agBot, fy) << 8);
            }
        } else {
            const std::int64_t ix = X >> 16;
            int x;
            if constexpr (kRepeat)
                x = static_cast<int>(ix & (w - 1));
            else
                x = ClampIndex(ix, w);
            texel = t.texels[static_cast<std::size_t>(rowOf(Y >> 16)) * w + x];
        }
        PutPixel(dst, Modulated<kModulate>(texel, m));
    }
}

// A span that runs along a row of the texture (every quad drawn upright): its two texel rows
// and their mix are fixed, and it is taken in runs. All pixels whose coordinate falls in one
// texel column read the same texels, so they are fetched once; where a column's mix does not
// depend on the pixel's place in it, consecutive columns of one mix (most of a UI sprite) are
// one colour, written or blended in a tight loop. Bit for bit what FastSpanT computes pixel by
// pixel.
template <bool kBilinear, bool kRepeat, bool kModulate>
void RowRunSpanT(std::uint32_t* dst, int count, std::int64_t X, std::int64_t Y, std::int64_t dX,
                 std::int64_t, const FastTexture& t, const std::uint32_t m[4]) {
    const int w = t.width, h = t.height;
    const auto rowOf = [&](std::int64_t iy) {
        if constexpr (kRepeat)
            return static_cast<int>(iy & (h - 1));
        else
            return ClampIndex(iy, h);
    };
    const auto columnOf = [&](std::int64_t ix) {
        if constexpr (kRepeat)
            return static_cast<int>(ix & (w - 1));
        else
            return ClampIndex(ix, w);
    };
    const std::uint32_t* rowA = t.texels + static_cast<std::size_t>(rowOf(Y >> 16)) * w;
    const std::uint32_t* rowB = t.texels + static_cast<std::size_t>(rowOf((Y >> 16) + 1)) * w;
    const std::uint32_t fy = static_cast<std::uint32_t>((Y >> 8) & 0xFF);
    // Every pixel's horizontal mix weight is 0 when the coordinate moves in whole texels from a
    // texel centre (a sprite drawn at its own size): the mix is then the left texels alone.
    const bool fxZero = (dX & 0xFFFF) == 0 && (X & 0xFF00) == 0;
    // What one column reads. `constant` when its mix does not depend on where in the column
    // a pixel falls (the left and right texels alike, or no horizontal weight): `texel` is it.
    struct Column {
        std::uint32_t p00, p10, p01, p11;
        std::uint32_t texel;
        bool constant;
    };
    const auto fetch = [&](std::int64_t ix) {
        Column q{};
        q.p00 = rowA[columnOf(ix)];
        if constexpr (kBilinear) {
            const int x1 = columnOf(ix + 1);
            q.p10 = rowA[x1];
            q.p01 = rowB[columnOf(ix)];
            q.p11 = rowB[x1];
            q.constant = fxZero || (q.p00 == q.p10 && q.p01 == q.p11);
            if (q.p00 == q.p01 && (fxZero || q.p00 == q.p10)) {
                q.texel = q.p00;  // the mix of equal texels is the texel
            } else if (q.constant) {
                // The horizontal mixes give the left texels exactly; only the vertical one is left.
                q.texel = Lerp2(q.p00 & 0x00FF00FFu, q.p01 & 0x00FF00FFu, fy) |
                          (Lerp2((q.p00 >> 8) & 0x00FF00FFu, (q.p01 >> 8) & 0x00FF00FFu, fy) << 8);
            }
        } else {
            q.texel = q.p00;
            q.constant = true;
        }
        return q;
    };
    int i = 0;
    std::int64_t ix = X >> 16;
    Column q = fetch(ix);
    while (i < count) {
        if (q.constant) {
            // One colour through every following column that mixes to the same texel.
            const std::uint32_t texel = q.texel;
            const int start = i;
            for (;;) {
                ++i;
                X += dX;
                if (i == count) break;
                const std::int64_t next = X >> 16;
                if (next == ix) continue;
                ix = next;
                q = fetch(ix);
                if (!q.constant || q.texel != texel) break;
            }
            PutRun(dst + start, i - start, Modulated<kModulate>(texel, m));
            continue;
        }
        if constexpr (kBilinear) {
            do {
                const std::uint32_t fx = static_cast<std::uint32_t>((X >> 8) & 0xFF);
                const std::uint32_t rbTop = Lerp2(q.p00 & 0x00FF00FFu, q.p10 & 0x00FF00FFu, fx);
                const std::uint32_t agTop =
                    Lerp2((q.p00 >> 8) & 0x00FF00FFu, (q.p10 >> 8) & 0x00FF00FFu, fx);
                const std::uint32_t rbBot = Lerp2(q.p01 & 0x00FF00FFu, q.p11 & 0x00FF00FFu, fx);
                const std::uint32_t agBot =
                    Lerp2((q.p01 >> 8) & 0x00FF00FFu, (q.p11 >> 8) & 0x00FF00FFu, fx);
                const std::uint32_t texel =
                    Lerp2(rbTop, rbBot, fy) | (Lerp2(agTop, agBot, fy) << 8);
                PutPixel(dst + i, Modulated<kModulate>(texel, m));
                ++i;
                X += dX;
            } while (i < count && (X >> 16) == ix);
            if (i < count) {
                ix = X >> 16;
                q = fetch(ix);
            }
        }
    }
}

using FastSpanFn = void (*)(std::uint32_t*, int, std::int64_t, std::int64_t, std::int64_t,
                            std::int64_t, const FastTexture&, const std::uint32_t*);

FastSpanFn PickFastSpan(bool alongRow, bool bilinear, bool repeat, bool modulate) {
    static constexpr FastSpanFn kRuns[8] = {
        &RowRunSpanT<false, false, false>, &RowRunSpanT<false, false, true>,
        &RowRunSpanT<false, true, false>,  &RowRunSpanT<false, true, true>,
        &RowRunSpanT<true, false, false>,  &RowRunSpanT<true, false, true>,
        &RowRunSpanT<true, true, false>,   &RowRunSpanT<true, true, true>,
    };
    static constexpr FastSpanFn kPixels[8] = {
        &FastSpanT<false, false, false>, &FastSpanT<false, false, true>,
        &FastSpanT<false, true, false>,  &FastSpanT<false, true, true>,
        &FastSpanT<true, false, false>,  &FastSpanT<true, false, true>,
        &FastSpanT<true, true, false>,   &FastSpanT<true, true, true>,
    };
    const int k = (bilinear ? 4 : 0) | (repeat ? 2 : 0) | (modulate ? 1 : 0);
    return alongRow ? kRuns[k] : kPixels[k];
}

// `box`, when given, is an upright rectangle the triangle is half of: its whole pixel rows are
// drawn at once with the triangle's attribute planes (the same pixels both halves would draw).
void Triangle(const Setup& s, const DrawVertex& p0, const DrawVertex& p1, const DrawVertex& p2,
              bool textured, const Rect* box = nullptr) {
    const float x0 = p0.position.x, y0 = p0.position.y;
    const float x1 = p1.position.x, y1 = p1.position.y;
    const float x2 = p2.position.x, y2 = p2.position.y;
    if (!std::isfinite(x0 + y0 + x1 + y1 + x2 + y2)) return;
    const float area = (x1 - x0) * (y2 - y0) - (x2 - x0) * (y1 - y0);
    if (std::fabs(area) < 1e-12f) return;
    const float inv = 1.0f / area;
    auto grad = [&](float f0, float f1, float f2, float& ddx, float& ddy) {
        ddx = ((f1 - f0) * (y2 - y0) - (f2 - f0) * (y1 - y0)) * inv;
        ddy = ((f2 - f0) * (x1 - x0) - (f1 - f0) * (x2 - x0)) * inv;
    };
    Attr base{p0.uv.x, p0.uv.y, p0.color.r, p0.color.g, p0.color.b, p0.color.a};
    Attr dx{}, dy{};
    grad(p0.uv.x, p1.uv.x, p2.uv.x, dx.u, dy.u);
    grad(p0.uv.y, p1.uv.y, p2.uv.y, dx.v, dy.v);
    const bool varying = !(p0.color == p1.color && p0.color == p2.color);
    if (varying) {
        grad(p0.color.r, p1.color.r, p2.color.r, dx.r, dy.r);
        grad(p0.color.g, p1.color.g, p2.color.g, dx.g, dy.g);
        grad(p0.color.b, p1.color.b, p2.color.b, dx.b, dy.b);
        grad(p0.color.a, p1.color.a, p2.color.a, dx.a, dy.a);
    }
    const SpanFn span = PickSpan(textured, varying, s.softClip);
    // The fast path's constant colour on a 0..256 scale.
    const bool useFast = textured && !varying && !s.softClip && s.fast != nullptr;
    FastSpanFn fastSpan = nullptr;
    std::uint32_t mod[4] = {256, 256, 256, 256};
    if (useFast) {
        const float k[4] = {p0.color.r * s.callColor.r, p0.color.g * s.callColor.g,
                            p0.color.b * s.callColor.b, p0.color.a * s.callColor.a};
        bool modulate = false;
        for (int c = 0; c < 4; ++c) {
            mod[c] = static_cast<std::uint32_t>(std::lround(std::clamp(k[c], 0.0f, 1.0f) * 256.0f));
            modulate = modulate || mod[c] != 256;
        }
        // Upright texture mapping: v does not change along a row.
        fastSpan = PickFastSpan(dx.v == 0, s.fast->bilinear, s.fast->repeat, modulate);
    }

    // Edges with their endpoints in one order (lower y first, then lower x), so an edge two
    // triangles share gives both the same crossings.
    struct Edge {
        float xa, ya, xb, yb, slope;
    };
    Edge edges[3];
    int edgeCount = 0;
    auto addEdge = [&](float ax, float ay, float bx, float by) {
        if (ay == by) return;
        if (ay > by || (ay == by && ax > bx)) {
            std::swap(ax, bx);
            std::swap(ay, by);
        }
        edges[edgeCount++] = {ax, ay, bx, by, (bx - ax) / (by - ay)};
    };
    addEdge(x0, y0, x1, y1);
    addEdge(x1, y1, x2, y2);
    addEdge(x2, y2, x0, y0);

    const float yMin = std::min({y0, y1, y2});
    const float yMax = std::max({y0, y1, y2});
    const int r0 = std::max(FirstCenter(yMin), s.row0);
    const int r1 = std::min(FirstCenter(yMax), s.row1);
    const int boxRow0 = box ? std::max(FirstCenter(box->YMin()), s.row0) : 0;
    const int boxRow1 = box ? std::min(FirstCenter(box->YMax()), s.row1) : 0;
    const int boxCol0 = box ? std::max(FirstCenter(box->XMin()), s.col0) : 0;
    const int boxCol1 = box ? std::min(FirstCenter(box->XMax()), s.col1) : 0;
    for (int row = box ? boxRow0 : r0; row < (box ? boxRow1 : r1); ++row) {
        const float yc = static_cast<float>(row) + 0.5f;
        int c0, c1;
        if (box) {
            c0 = boxCol0;
            c1 = boxCol1;
        } else {
            float xs[3];
            int n = 0;
            for (int e = 0; e < edgeCount; ++e) {
                const Edge& E = edges[e];
                if (yc >= E.ya && yc < E.yb) xs[n++] = E.xa + (yc - E.ya) * E.slope;
            }
            if (n < 2) continue;
            const float xl = std::min(xs[0], xs[1]);
            const float xr = std::max(xs[0], xs[1]);
            c0 = std::max(FirstCenter(xl), s.col0);
            c1 = std::min(FirstCenter(xr), s.col1);
        }
        if (c0 >= c1) continue;
        const float px = static_cast<float>(c0) + 0.5f - x0;
        const float py = yc - y0;
        Attr a = base;
        a.u += dx.u * px + dy.u * py;
        a.v += dx.v * px + dy.v * py;
        if (varying) {
            a.r += dx.r * px + dy.r * py;
            a.g += dx.g * px + dy.g * py;
            a.b += dx.b * px + dy.b * py;
            a.a += dx.a * px + dy.a * py;
        }
        if (fastSpan) {
            // Texel space: x = u × width, y = (1 − v) × height, less half a texel when
            // bilinear (texel centres), in 16.16 fixed point.
            const float half = s.fast->bilinear ? 0.5f : 0.0f;
            const float fw = static_cast<float>(s.fast->width);
            const float fh = static_cast<float>(s.fast->height);
            const auto fixed = [](float v) {
                const double d = std::clamp(static_cast<double>(v) * 65536.0, -4.0e15, 4.0e15);
                const auto i = static_cast<std::int64_t>(d);
                return i - (d < static_cast<double>(i));
            };
            std::uint32_t* dst = reinterpret_cast<std::uint32_t*>(s.target) +
                                 static_cast<std::size_t>(s.height - 1 - row) * s.width + c0;
            fastSpan(dst, c1 - c0, fixed(a.u * fw - half), fixed((1.0f - a.v) * fh - half),
                     fixed(dx.u * fw), fixed(-dx.v * fh), *s.fast, mod);
        } else {
            span(s, row, c0, c1, a, dx);
        }
        s.stats->pixels += c1 - c0;
    }
}

}  // namespace

void Rasterizer::Clear(Texture2D& target, Color color) {
    std::vector<std::uint8_t>& px = target.EditPixels();
    const std::uint8_t c[4] = {ToByte(color.r), ToByte(color.g), ToByte(color.b), ToByte(color.a)};
    std::uint32_t word = 0;
    std::memcpy(&word, c, sizeof word);
    const std::size_t n = px.size() / 4;
    for (std::size_t i = 0; i < n; ++i) std::memcpy(px.data() + i * 4, &word, sizeof word);
}

Rasterizer::Stats Rasterizer::Draw(const DrawList& list, Texture2D& target) {
    Stats total;
    for (const DrawCall& call : list.Calls()) {
        Stats s = Draw(call, target);
        total.calls += s.calls;
        total.triangles += s.triangles;
        total.pixels += s.pixels;
    }
    return total;
}

Rasterizer::Stats Rasterizer::Draw(const DrawCall& call, Texture2D& target) {
    Stats stats;
    if (call.vertices.empty() || call.indices.size() < 3 || call.color.a <= 0) return stats;
    Setup s;
    s.target = target.EditPixels().data();
    s.width = target.Width();
    s.height = target.Height();
    s.col0 = 0;
    s.col1 = s.width;
    s.row0 = 0;
    s.row1 = s.height;
    if (call.clip.enabled) {
        const Rect& r = call.clip.rect;
        s.col0 = std::max(s.col0, FirstCenter(r.XMin()));
        s.col1 = std::min(s.col1, FirstCenter(r.XMax()));
        s.row0 = std::max(s.row0, FirstCenter(r.YMin()));
        s.row1 = std::min(s.row1, FirstCenter(r.YMax()));
        s.softClip = call.clip.softness.x > 0 || call.clip.softness.y > 0;
        s.clip = r;
        s.softness = call.clip.softness;
        if (s.col0 >= s.col1 || s.row0 >= s.row1) return stats;
    }
    const Sampler sampler = Sampler::Of(call.texture);
    s.sampler = &sampler;
    FastTexture fast;
    if (sampler.data) {
        const auto pow2 = [](int n) { return (n & (n - 1)) == 0; };
        const bool clamp = sampler.wrap == TextureWrapMode::Clamp;
        const bool repeat =
            sampler.wrap == TextureWrapMode::Repeat && pow2(sampler.width) && pow2(sampler.height);
        if (clamp || repeat) {
            fast.texels = reinterpret_cast<const std::uint32_t*>(sampler.data);
            fast.width = sampler.width;
            fast.height = sampler.height;
            fast.repeat = repeat;
            fast.bilinear = sampler.bilinear;
            s.fast = &fast;
        }
    }
    s.callColor = call.color;
    s.stats = &stats;
    stats.calls = 1;
    const std::size_t n = call.vertices.size();
    const auto& idx = call.indices;
    for (std::size_t i = 0; i + 2 < idx.size(); i += 3) {
        const std::uint32_t a = idx[i], b = idx[i + 1], c = idx[i + 2];
        if (a >= n || b >= n || c >= n) continue;
        ++stats.triangles;
        // Two triangles (a b c) (c d a) of an upright rectangle whose attributes are one plane
        // (opposite corners add up alike) are drawn as the rectangle.
        if (i + 5 < idx.size() && idx[i + 3] == c && idx[i + 5] == a && idx[i + 4] < n) {
            const DrawVertex& A = call.vertices[a];
            const DrawVertex& B = call.vertices[b];
            const DrawVertex& C = call.vertices[c];
            const DrawVertex& D = call.vertices[idx[i + 4]];
            const bool upright = (A.position.y == B.position.y && B.position.x == C.position.x &&
                                  C.position.y == D.position.y && D.position.x == A.position.x) ||
                                 (A.position.x == B.position.x && B.position.y == C.position.y &&
                                  C.position.x == D.position.x && D.position.y == A.position.y);
            const auto planar = [](float pa, float pb, float pc, float pd) {
                return pa + pc == pb + pd;
            };
            if (upright && A.color == B.color && A.color == C.color && A.color == D.color &&
                planar(A.uv.x, B.uv.x, C.uv.x, D.uv.x) && planar(A.uv.y, B.uv.y, C.uv.y, D.uv.y)) {
                const float x0 = std::min(A.position.x, C.position.x);
                const float y0 = std::min(A.position.y, C.position.y);
                const Rect box(x0, y0, std::max(A.position.x, C.position.x) - x0,
                               std::max(A.position.y, C.position.y) - y0);
                if (box.width > 0 && box.height > 0 && std::isfinite(box.width + box.height)) {
                    ++stats.triangles;
                    Triangle(s, A, B, C, sampler.data != nullptr, &box);
                    i += 3;
                    continue;
                }
            }
        }
        Triangle(s, call.vertices[a], call.vertices[b], call.vertices[c], sampler.data != nullptr);
    }
    return stats;
}

}  // namespace engine
