#pragma once
// Shared by the text and rasterizer tests: quads for draw calls, pixel reads in screen
// coordinates, and the fonts the machine has from the Debian font packages
// (scripts/install-deps.sh installs them).

#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "base/files.h"
#include "engine/draw_list.h"
#include "engine/text/font.h"
#include "engine/texture2d.h"

namespace rastertest {

inline constexpr const char* kDejaVuSans = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
inline constexpr const char* kDejaVuSansMono =
    "/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf";
inline constexpr const char* kMicroHei = "/usr/share/fonts/truetype/wqy/wqy-microhei.ttc";

using Rgba = std::array<int, 4>;

// A quad over `r` (screen pixels) with texture coordinates `uv`.
inline void AddQuad(engine::DrawCall& call, engine::Rect r, engine::Rect uv = {0, 0, 1, 1},
                    engine::Color color = engine::Color::White()) {
    const auto base = static_cast<std::uint32_t>(call.vertices.size());
    call.vertices.push_back({{r.XMin(), r.YMin()}, {uv.XMin(), uv.YMin()}, color});
    call.vertices.push_back({{r.XMax(), r.YMin()}, {uv.XMax(), uv.YMin()}, color});
    call.vertices.push_back({{r.XMax(), r.YMax()}, {uv.XMax(), uv.YMax()}, color});
    call.vertices.push_back({{r.XMin(), r.YMax()}, {uv.XMin(), uv.YMax()}, color});
    call.indices.insert(call.indices.end(), {base, base + 1, base + 2, base + 2, base + 3, base});
}

// The pixel at screen (x, y), y up from the bottom row.
inline Rgba At(const engine::Texture2D& t, int x, int y) {
    const auto& p = t.Pixels();
    const std::size_t i = (static_cast<std::size_t>(t.Height() - 1 - y) * t.Width() + x) * 4;
    return {p[i], p[i + 1], p[i + 2], p[i + 3]};
}

inline std::unique_ptr<engine::Font> LoadFont(const char* path, const std::string& name) {
    auto bytes = base::ReadAllBytes(path);
    if (!bytes) return nullptr;
    auto font = engine::Font::Decode(name, std::move(*bytes), path);
    return font ? std::move(*font) : nullptr;
}

// DejaVu Sans with WenQuanYi Micro Hei behind it: every script of the loading screen.
inline std::unique_ptr<engine::Font> UiFont() {
    auto font = LoadFont(kDejaVuSans, "ui");
    auto cjk = LoadFont(kMicroHei, "cjk");
    if (font && cjk) font->AddFallback(*cjk);
    return font;
}

}  // namespace rastertest
