// The software rasterizer and the text layout. Goals: a 1280×720 frame of 200 nine-sliced
// sprites (9 quads each, 128×80 pixels, bilinear, half of them translucent) and 50 labels in
// at most 15 ms on one core; laying out 10 000 characters in at most 2 ms.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <string>

#include "base/files.h"
#include "engine/draw_list.h"
#include "engine/raster/rasterizer.h"
#include "engine/text/font.h"
#include "engine/text/text_layout.h"
#include "engine/texture2d.h"

namespace {

using namespace engine;

constexpr const char* kFontPath = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

std::unique_ptr<Font> LoadFont() {
    auto bytes = base::ReadAllBytes(kFontPath);
    if (!bytes) return nullptr;
    auto font = Font::Decode("bench", std::move(*bytes), kFontPath);
    return font ? std::move(*font) : nullptr;
}

// A 64×64 button-like sprite: a lighter rim 12 pixels wide, a translucent edge.
std::unique_ptr<Texture2D> SpriteAtlas() {
    auto t = std::make_unique<Texture2D>("atlas", 64, 64);
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x) {
            const bool rim = x < 12 || y < 12 || x >= 52 || y >= 52;
            const bool edge = x == 0 || y == 0 || x == 63 || y == 63;
            t->SetPixel(
                x, y, rim ? Color(0.8f, 0.7f, 0.4f, edge ? 0.5f : 1) : Color(0.3f, 0.3f, 0.4f, 1));
        }
    t->filterMode = FilterMode::Bilinear;
    t->wrapMode = TextureWrapMode::Clamp;
    return t;
}

// Nine quads: corners keep the border's size, edges and centre stretch.
void NineSlice(DrawCall& call, Rect r, float border, float uvBorder, Color color) {
    const float xs[4] = {r.x, r.x + border, r.XMax() - border, r.XMax()};
    const float ys[4] = {r.y, r.y + border, r.YMax() - border, r.YMax()};
    const float us[4] = {0, uvBorder, 1 - uvBorder, 1};
    for (int j = 0; j < 3; ++j)
        for (int i = 0; i < 3; ++i) {
            const auto b = static_cast<std::uint32_t>(call.vertices.size());
            call.vertices.push_back({{xs[i], ys[j]}, {us[i], us[j]}, color});
            call.vertices.push_back({{xs[i + 1], ys[j]}, {us[i + 1], us[j]}, color});
            call.vertices.push_back({{xs[i + 1], ys[j + 1]}, {us[i + 1], us[j + 1]}, color});
            call.vertices.push_back({{xs[i], ys[j + 1]}, {us[i], us[j + 1]}, color});
            call.indices.insert(call.indices.end(), {b, b + 1, b + 2, b + 2, b + 3, b});
        }
}

void BM_RasterizeUiFrame(benchmark::State& state) {
    auto font = LoadFont();
    if (!font) {
        state.SkipWithError("DejaVu Sans is not installed (scripts/install-deps.sh)");
        return;
    }
    auto atlas = SpriteAtlas();
    DrawList list;
    std::uint32_t seed = 12345;
    auto next = [&](int range) {
        seed = seed * 1664525u + 1013904223u;
        return static_cast<float>((seed >> 8) % static_cast<std::uint32_t>(range));
    };
    for (int i = 0; i < 200; ++i) {
        DrawCall& call = list.Add();
        call.texture = atlas.get();
        call.color = i % 2 ? Color(1, 1, 1, 0.8f) : Color::White();
        NineSlice(call, Rect(next(1280 - 128), next(720 - 80), 128, 80), 12, 12.0f / 64,
                  Color::White());
    }
    for (int i = 0; i < 50; ++i) {
        TextSettings s;
        s.font = font.get();
        s.fontSize = 20;
        s.rect = Rect(next(1280 - 300), next(720 - 40), 300, 40);
        s.alignment = TextAnchor::MiddleCenter;
        TextGenerator::Layout("Label " + std::to_string(i) + ": Downloading resources", s)
            .AppendTo(list.Add(), Vector2{0, 0});
    }
    Texture2D screen("screen", 1280, 720);
    std::int64_t pixels = 0;
    for (auto _ : state) {
        Rasterizer::Clear(screen, Color::Black());
        pixels = Rasterizer::Draw(list, screen).pixels;
        benchmark::DoNotOptimize(screen.Pixels().data());
    }
    state.counters["ms_per_frame"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * 1e-3,
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["pixels_blended"] = static_cast<double>(pixels);
}
BENCHMARK(BM_RasterizeUiFrame)->Unit(benchmark::kMillisecond);

void BM_LayoutTenThousandCharacters(benchmark::State& state) {
    auto font = LoadFont();
    if (!font) {
        state.SkipWithError("DejaVu Sans is not installed (scripts/install-deps.sh)");
        return;
    }
    std::string text;
    const char* words[] = {"update ",   "resources ", "download ", "the ",     "client ",
                           "version, ", "please ",    "check ",    "network\n"};
    for (int i = 0; text.size() < 10000; ++i) text += words[i % 9];
    text.resize(10000);
    TextSettings s;
    s.font = font.get();
    s.fontSize = 18;
    s.rect = Rect(0, 0, 600, 100000);
    s.richText = true;
    TextGenerator::Layout(text, s);  // glyphs rendered once, as a running game has them
    std::size_t quads = 0;
    for (auto _ : state) {
        TextLayout l = TextGenerator::Layout(text, s);
        quads = l.quads.size();
        benchmark::DoNotOptimize(l.quads.data());
    }
    state.counters["ms_per_layout"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * 1e-3,
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["quads"] = static_cast<double>(quads);
}
BENCHMARK(BM_LayoutTenThousandCharacters)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
