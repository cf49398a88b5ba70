#pragma once
// Pixel arithmetic and texture reads shared by the UI rasterizer and the world rasterizer, so
// both draw a texture the same way: (0,0) its bottom-left corner, point or bilinear by its
// filter mode, outside 0..1 by its wrap mode (or clamped).

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "engine/texture2d.h"

namespace engine::raster {

struct ByteToFloat {
    std::array<float, 256> v{};
    constexpr ByteToFloat() {
        for (int i = 0; i < 256; ++i) v[i] = static_cast<float>(i) / 255.0f;
    }
};
inline constexpr ByteToFloat kUnit;

inline std::uint8_t ToByte(float f) {
    return static_cast<std::uint8_t>(std::clamp(f, 0.0f, 1.0f) * 255.0f + 0.5f);
}

// floor and ceil without a library call (callers clamp what they feed in far inside the int
// range).
inline int FloorInt(float v) {
    const int i = static_cast<int>(v);
    return i - (v < static_cast<float>(i));
}
inline int CeilInt(float v) {
    const int i = static_cast<int>(v);
    return i + (v > static_cast<float>(i));
}

// The first pixel whose centre is at or after `lo` (pixel ranges are half-open).
inline int FirstCenter(float lo) {
    return CeilInt(std::clamp(lo, -1.0e7f, 1.0e7f) - 0.5f);
}

inline int WrapIndex(int i, int n, TextureWrapMode mode) {
    // Most reads fall inside the texture, where every mode agrees.
    if (static_cast<unsigned>(i) < static_cast<unsigned>(n)) return i;
    switch (mode) {
        case TextureWrapMode::Clamp:
            return i < 0 ? 0 : (i >= n ? n - 1 : i);
        case TextureWrapMode::Mirror: {
            const int period = 2 * n;
            int m = i % period;
            if (m < 0) m += period;
            return m < n ? m : period - 1 - m;
        }
        case TextureWrapMode::Repeat:
        default: {
            const int m = i % n;
            return m < 0 ? m + n : m;
        }
    }
}

struct Sampler {
    const std::uint8_t* data = nullptr;
    int width = 1;
    int height = 1;
    TextureWrapMode wrap = TextureWrapMode::Repeat;
    bool bilinear = false;

    // No texture (or an empty one) leaves data null; `clamp` overrides the texture's wrap mode.
    static Sampler Of(const Texture2D* t, bool clamp = false) {
        Sampler s;
        if (!t || t->Pixels().empty()) return s;
        s.data = t->Pixels().data();
        s.width = t->Width();
        s.height = t->Height();
        s.wrap = clamp ? TextureWrapMode::Clamp : t->wrapMode;
        s.bilinear = t->filterMode != FilterMode::Point;
        return s;
    }

    // u, v with (0,0) at the bottom-left of the texture; out gets r, g, b, a in 0..1.
    void Sample(float u, float v, float out[4]) const {
        const float fx = std::clamp(u * static_cast<float>(width), -1.0e7f, 1.0e7f);
        const float fy = std::clamp((1.0f - v) * static_cast<float>(height), -1.0e7f, 1.0e7f);
        if (!bilinear) {
            const int x = WrapIndex(FloorInt(fx), width, wrap);
            const int y = WrapIndex(FloorInt(fy), height, wrap);
            const std::uint8_t* p = data + (static_cast<std::size_t>(y) * width + x) * 4;
            for (int c = 0; c < 4; ++c) out[c] = kUnit.v[p[c]];
            return;
        }
        const float sx = fx - 0.5f, sy = fy - 0.5f;
        const int ix = FloorInt(sx), iy = FloorInt(sy);
        const float tx = sx - static_cast<float>(ix), ty = sy - static_cast<float>(iy);
        const int x0 = WrapIndex(ix, width, wrap), x1 = WrapIndex(ix + 1, width, wrap);
        const int y0 = WrapIndex(iy, height, wrap), y1 = WrapIndex(iy + 1, height, wrap);
        const std::size_t w = static_cast<std::size_t>(width);
        const std::uint8_t* p00 = data + (y0 * w + x0) * 4;
        const std::uint8_t* p10 = data + (y0 * w + x1) * 4;
        const std::uint8_t* p01 = data + (y1 * w + x0) * 4;
        const std::uint8_t* p11 = data + (y1 * w + x1) * 4;
        // Inside a flat area (most of a fog texture) the mix is the texel itself.
        if (std::memcmp(p00, p10, 4) == 0 && std::memcmp(p00, p01, 4) == 0 &&
            std::memcmp(p00, p11, 4) == 0) {
            for (int c = 0; c < 4; ++c) out[c] = kUnit.v[p00[c]];
            return;
        }
        const float w00 = (1 - tx) * (1 - ty), w10 = tx * (1 - ty);
        const float w01 = (1 - tx) * ty, w11 = tx * ty;
        for (int c = 0; c < 4; ++c)
            out[c] = kUnit.v[p00[c]] * w00 + kUnit.v[p10[c]] * w10 + kUnit.v[p01[c]] * w01 +
                     kUnit.v[p11[c]] * w11;
    }
};

}  // namespace engine::raster
